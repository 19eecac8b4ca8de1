// The thin separator line of the menus, drawn at a given opacity of the
// panel's separator colour. Main thread only.
#pragma once

#include <QWidget>

class MenuDivider : public QWidget {
    Q_OBJECT
public:
    explicit MenuDivider(qreal opacity, QWidget* parent = nullptr);
    qreal opacity() const { return m_opacity; }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_opacity;
};
