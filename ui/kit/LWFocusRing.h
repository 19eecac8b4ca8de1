// The ring that shows which control has the keyboard: a copper outline a few
// pixels outside the control's edge, so it reads on the panel's black and on
// a card's row colour alike, and never covers what the control draws. It
// follows its control as it moves or resizes and leaves with it. Screen
// readers do not see it (they are told of the focus itself).
// Main thread only.
#pragma once

#include <QFocusFrame>

class LWFocusRing : public QFocusFrame {
    Q_OBJECT
public:
    explicit LWFocusRing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
