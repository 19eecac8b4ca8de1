// A view that stands on the panel's black: it fills its whole rectangle with
// LW::bgDeep before its children draw. The root view, the status bar and the
// menus derive from it, so each needs no paint method of its own.
// Main thread only.
#pragma once

#include <QWidget>

class LWSurface : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};
