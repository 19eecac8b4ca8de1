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

namespace {
bool isStop(const QWidget* widget, const QWidget* window)
{
    return widget->window() == window && widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
        (widget->focusPolicy() & Qt::TabFocus);
}

// The scroll area nearest `root` that `widget` scrolls in, if any.
QScrollArea* outermostArea(QWidget* widget, const QWidget* root)
{
    QScrollArea* found = nullptr;
    for (QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            found = area;
    return found;
}

// The stops under `root` (a window, or what a scroll area scrolls) in
// reading order. A scroll area inside is one block at its place, read through
// there in the order of its content as if scrolled to its start: the order
// of a list does not change as it scrolls, and rows scrolled out of sight
// come neither before the controls above the list nor after those below it.
void readInto(QList<QWidget*>& order, QWidget* root, QWidget* window)
{
    struct Item {
        QWidget* widget;  // a stop, or a scroll area read through in its place
        QRect at;  // in root's coordinates
    };
    QList<Item> items;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->window() != window)
            continue;
        QScrollArea* area = outermostArea(widget, root);
        if (area && area->isVisible()) {
            if (std::none_of(items.begin(), items.end(), [&](const Item& item) { return item.widget == area; }))
                items.append({area, QRect(area->mapTo(root, QPoint(0, 0)), area->size())});
        } else if (!area && isStop(widget, window)) {
            items.append({widget, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size())});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.at.top() < b.at.top(); });

    // A line is what lies beside its first control: items of one row centred
    // on each other start at different heights but belong together.
    for (qsizetype first = 0; first < items.size();) {
        const QRect lead = items[first].at;
        qsizetype end = first + 1;
        while (end < items.size() && items[end].at.center().y() <= lead.bottom())
            ++end;
        std::stable_sort(items.begin() + first, items.begin() + end,
                         [](const Item& a, const Item& b) { return a.at.left() < b.at.left(); });
        for (qsizetype i = first; i < end; ++i) {
            if (auto* area = qobject_cast<QScrollArea*>(items[i].widget); area && !isStop(area, window))
                readInto(order, area->widget(), window);
            else
                order.append(items[i].widget);
        }
        first = end;
    }
}
}  // namespace

QList<QWidget*> LWKeyboard::readingOrder(QWidget* window)
{
    QList<QWidget*> order;
    readInto(order, window, window);
    return order;
}

void LWKeyboard::focus(QWidget* control, Qt::FocusReason reason)
{
    // Focused first: a list picks its current row as it takes the focus.
    control->setFocus(reason);
    // What the ring goes round comes into view in every area it scrolls in:
    // the control, or a list's current row (a list taller than its pop-up
    // would otherwise show its middle, the row out of sight).
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
            continue;
        const QRect shown = LWFocusRing::target(control);
        const QPoint centre = area->widget()->mapFrom(control->window(), shown.center());
        area->ensureVisible(centre.x(), centre.y(), shown.width() / 2, shown.height() / 2 + 4);
    }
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
    // A control not shown yet (on a page that has just replaced another) gets
    // the ring too: the ring appears with it.
    QWidget* focused = QApplication::focusWidget();
    if (!m_keyboard || !focused || focused->isWindow()) {
        if (m_ring)
            m_ring->setWidget(nullptr);
        return;
    }
    if (!m_ring)
        m_ring = new LWFocusRing;
    m_ring->setWidget(focused);
}
