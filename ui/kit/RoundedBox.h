// A rounded background, with an optional hairline drawn inside its edge,
// behind whatever layout it holds: rows, cards, fields, notices and the
// picker's search row all stand on one. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class RoundedBox : public QWidget {
    Q_OBJECT
public:
    // No stroke is drawn while `stroke` is fully transparent.
    RoundedBox(QColor fill, qreal radius, QColor stroke = QColor(), qreal strokeWidth = 1, QWidget* parent = nullptr);

    void setStroke(const QColor& stroke);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
    qreal m_strokeWidth;
};
