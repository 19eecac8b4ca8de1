// A rounded background, with an optional hairline drawn inside its edge,
// behind whatever layout it holds: the picker's search row and its empty
// view's "Rescan". Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(QColor fill, qreal radius, QColor stroke = Qt::transparent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
};
