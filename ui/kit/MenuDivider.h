// The thin separator line of the panel, drawn at a given opacity of a colour:
// the menus' separator colour unless the view gives another. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class MenuDivider : public QWidget {
    Q_OBJECT
public:
    explicit MenuDivider(qreal opacity, QWidget* parent = nullptr);
    MenuDivider(const QColor& colour, qreal opacity, QWidget* parent = nullptr);
    qreal opacity() const { return m_opacity; }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour;
    qreal m_opacity;
};
