#include "kit/LWPopoverBinding.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

LWPopoverBinding::LWPopoverBinding(QWidget* anchor, Qt::Edge edge, MakeContent makeContent)
    : QObject(anchor), m_anchor(anchor), m_edge(edge), m_makeContent(std::move(makeContent))
{
    anchor->installEventFilter(this);
}

LWPopoverBinding::~LWPopoverBinding()
{
    // The owner is going: close without telling it.
    m_closing = true;
    if (m_popover) {
        m_popover->forgetAnchor();
        m_popover->close();
    }
}

void LWPopoverBinding::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown) {
        QPointer<LWPopoverBinding> self(this);
        m_popover = LWPopover::show(m_makeContent(), m_anchor, m_edge, [self] {
            if (self)
                self->closed();
        });
        // The press that closes the pop-up from outside goes no further: a
        // press on the control, or on whatever lies under the pointer, does
        // not act as well.
        m_popover->setAttribute(Qt::WA_NoMouseReplay);
        // The pop-up carries the binding's name, so it can be found by it.
        m_popover->setObjectName(objectName());
    } else if (m_popover) {
        m_closing = true;
        m_popover->close();
        m_closing = false;
    }
    emit shownChanged(m_shown);
}

void LWPopoverBinding::toggle()
{
    setShown(!m_shown);
}

bool LWPopoverBinding::eventFilter(QObject* watched, QEvent* event)
{
    // The press that has just closed the pop-up, handed on to the control:
    // the control never sees it, so its click cannot open the pop-up again.
    if (watched == m_anchor && m_justClosed &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return true;
    return QObject::eventFilter(watched, event);
}

void LWPopoverBinding::closed()
{
    m_popover = nullptr;
    if (m_closing || !m_shown)
        return;
    m_shown = false;
    // Only a pop-up closed by a press (outside it, maybe on the control)
    // leaves a press to swallow; Escape or the owner leave none.
    m_justClosed = QGuiApplication::mouseButtons() != Qt::NoButton;
    QPointer<LWPopoverBinding> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_justClosed = false;
    });
    emit shownChanged(false);
}
