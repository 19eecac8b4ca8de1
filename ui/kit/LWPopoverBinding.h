// The binding between a view's "shown" flag and the pop-up that hangs from one
// of its controls: setShown(true) builds the content and opens an LWPopover,
// setShown(false) closes it, and a pop-up closed from outside (a click
// elsewhere, Escape) clears the flag. toggle() is the control's click. A click
// on the control while its pop-up is open only closes it: the press that
// closed the pop-up never reaches the control, even where the platform hands
// it on, so the control's click cannot open it again. Each pop-up takes the
// binding's object name. Main thread only.
#pragma once

#include "kit/LWPopover.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LWPopoverBinding : public QObject {
    Q_OBJECT
public:
    // Builds a new content each time the pop-up opens; the pop-up owns it.
    using MakeContent = std::function<QWidget*()>;

    // `anchor` is the control the pop-up hangs from, with its arrow on `edge`
    // (LWPopover takes the opposite edge when there is no room). The binding
    // is a child of the anchor and closes a pop-up still open when it goes.
    LWPopoverBinding(QWidget* anchor, Qt::Edge edge, MakeContent makeContent);
    ~LWPopoverBinding() override;

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    void toggle();

    LWPopover* popover() const { return m_popover; }
    QWidget* content() const { return m_popover ? m_popover->content() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After every change of the flag, whoever made it.
    void shownChanged(bool shown);

private:
    void closed();

    QPointer<QWidget> m_anchor;
    Qt::Edge m_edge;
    MakeContent m_makeContent;
    QPointer<LWPopover> m_popover;
    bool m_shown = false;
    bool m_closing = false;  // setShown(false) is closing it
    bool m_justClosed = false;  // closed from outside in this turn of the event loop
};
