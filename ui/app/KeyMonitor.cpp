#include "app/KeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>

KeyMonitor::KeyMonitor(std::function<void()> hidePanel, QObject* parent)
    : QObject(parent), m_hidePanel(std::move(hidePanel))
{}

void KeyMonitor::install()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool KeyMonitor::isHideKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Escape)
        return true;
    // Control+W is this platform's close-window chord; with Shift it is another chord.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return event.key() == Qt::Key_W && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier);
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses only: the press is what hides, and swallowing it keeps the
    // focused field from also acting on it. A key press travels up the
    // parents only when not accepted, and a swallowed one never travels.
    if (event->type() == QEvent::KeyPress && isHideKey(*static_cast<QKeyEvent*>(event)) &&
        !QApplication::activePopupWidget()) {
        if (m_hidePanel)
            m_hidePanel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
