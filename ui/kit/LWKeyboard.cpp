#include "kit/LWKeyboard.h"

#include "kit/LWFocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

void LWKeyboard::install()
{
    static LWKeyboard* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new LWKeyboard;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
    connect(qApp, &QApplication::focusChanged, installed, &LWKeyboard::showRing);
}

LWKeyboard::LWKeyboard() = default;

QList<QWidget*> LWKeyboard::readingOrder(QWidget* window)
{
    struct Stop {
        QWidget* widget;
        QRect at;  // in global coordinates
    };
    QList<Stop> stops;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->window() == window && widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
            (widget->focusPolicy() & Qt::TabFocus))
            stops.append({widget, QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())});
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at.top() < b.at.top(); });

    // A line is what lies beside its first control: items of one row centred
    // on each other start at different heights but belong together.
    QList<QWidget*> order;
    for (qsizetype first = 0; first < stops.size();) {
        const QRect lead = stops[first].at;
        qsizetype end = first + 1;
        while (end < stops.size() && stops[end].at.center().y() <= lead.bottom())
            ++end;
        std::stable_sort(stops.begin() + first, stops.begin() + end,
                         [](const Stop& a, const Stop& b) { return a.at.left() < b.at.left(); });
        for (qsizetype i = first; i < end; ++i)
            order.append(stops[i].widget);
        first = end;
    }
    return order;
}

void LWKeyboard::focus(QWidget* control, Qt::FocusReason reason)
{
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control, 0, 4);
    control->setFocus(reason);
}

bool LWKeyboard::moveFocus(bool forward)
{
    QWidget* current = QApplication::focusWidget();
    QWidget* window = current ? current->window() : QApplication::activeWindow();
    if (QWidget* popup = QApplication::activePopupWidget())
        window = popup;
    if (!window)
        return false;
    const QList<QWidget*> order = readingOrder(window);
    if (order.isEmpty())
        return true;
    qsizetype at = current && current == m_chosen ? order.indexOf(current) : -1;
    if (at < 0)
        at = forward ? order.size() - 1 : 0;  // the step below lands on the first or the last
    const qsizetype next = (at + (forward ? 1 : order.size() - 1)) % order.size();
    // Chosen now, even where it had the focus already and hears of no change.
    m_chosen = order[next];
    focus(order[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool LWKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool modifierOnly = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
            key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
        if (!modifierOnly && !m_keyboard) {
            m_keyboard = true;
            showRing();
        }
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && !tab);
        if (plain && (tab || backtab) && watched->isWidgetType())
            return moveFocus(tab);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboard) {
            m_keyboard = false;
            showRing();
        }
        break;
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason && watched->isWidgetType())
            m_chosen = static_cast<QWidget*>(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void LWKeyboard::showRing()
{
    QWidget* focused = QApplication::focusWidget();
    if (!m_keyboard || !focused || focused->isWindow() || !focused->isVisible()) {
        if (m_ring)
            m_ring->setWidget(nullptr);
        return;
    }
    if (!m_ring)
        m_ring = new LWFocusRing;
    m_ring->setWidget(focused);
}
