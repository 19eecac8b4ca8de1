#include "kit/LWFocusRing.h"

#include "kit/LW.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QTimer>

#include <utility>

LWFocusRing::LWFocusRing()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void LWFocusRing::setWidget(QWidget* control)
{
    if (control != m_control) {
        unwatch();
        m_control = control;
        watch();
    }
    place();
}

QRect LWFocusRing::target(const QWidget* control)
{
    const QWidget* window = control->window();
    if (const auto* list = qobject_cast<const QAbstractItemView*>(control)) {
        const QWidget* viewport = list->viewport();
        const QRect row = list->visualRect(list->currentIndex()) & viewport->rect();
        if (list->currentIndex().isValid() && !row.isEmpty())
            return row.translated(viewport->mapTo(window, QPoint(0, 0)));
    }
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// The control, every widget it sits in up to its window (moves, scrolls,
// hides), the window (new children that would stack above the ring) and, for
// a list of item rows, its viewport (a new current row or a scroll repaints it).
void LWFocusRing::watch()
{
    if (!m_control)
        return;
    for (QWidget* up = m_control; up; up = up->isWindow() ? nullptr : up->parentWidget())
        m_watched.append(up);
    if (auto* list = qobject_cast<QAbstractItemView*>(m_control.data())) {
        m_viewport = list->viewport();
        m_watched.append(m_viewport);
    }
    for (const QPointer<QObject>& object : m_watched)
        object->installEventFilter(this);
}

void LWFocusRing::unwatch()
{
    m_viewport = nullptr;
    for (const QPointer<QObject>& object : std::exchange(m_watched, {}))
        if (object)
            object->removeEventFilter(this);
}

bool LWFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildAdded:
        placeSoon();
        break;
    case QEvent::ParentChange:
        // It now sits in other widgets: those are watched instead.
        m_rewatch = true;
        placeSoon();
        break;
    case QEvent::Paint:
        if (watched == m_viewport)
            placeSoon();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Placing moves and raises a widget: never in the middle of another's event.
void LWFocusRing::placeSoon()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_placeQueued = false;
        if (std::exchange(m_rewatch, false)) {
            unwatch();
            watch();
        }
        place();
    });
}

void LWFocusRing::place()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    QWidget* window = m_control->window();
    if (parentWidget() != window)
        setParent(window);
    const int margin = kGap + kPen;
    // Within what the window shows: without its layout's margins (a pop-up's arrow).
    const QRect bounds =
        window->layout() ? window->rect().marginsRemoved(window->layout()->contentsMargins()) : window->rect();
    const QRect around = target(m_control).adjusted(-margin, -margin, margin, margin) & bounds;
    if (around.isEmpty()) {
        hide();
        return;
    }
    if (geometry() != around)
        setGeometry(around);
    if (!isVisible() || !onTop()) {
        raise();
        show();
    }
}

bool LWFocusRing::onTop() const
{
    const QObjectList& siblings = parent()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it)
        if ((*it)->isWidgetType())
            return *it == this;
    return false;
}

void LWFocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LW::copper, kPen));
    p.setBrush(Qt::NoBrush);
    const qreal half = kPen / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
}
