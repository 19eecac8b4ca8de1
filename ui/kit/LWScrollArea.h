// The panel's scroll areas: no frame, no scroll bars (the content scrolls
// under the wheel or touchpad), and transparent, so the card or menu behind
// shows through. Main thread only.
#pragma once

#include <QScrollArea>

// A scroll area that owns `content` and sizes it to its own width.
inline QScrollArea* lwScrollArea(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Tab stops at the controls inside, not at the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget turns the content's background filling back on.
    content->setAutoFillBackground(false);
    return scroll;
}
