/*
 * Builds one DeviceMenuItem per choice into a vertical stack and filters each entry's focus
 * events, so the highlight index follows Tab and clicks. The arrow, Home and End keys move the
 * highlight and the focus together through highlight(). Return, Enter or Space hand the
 * highlighted position to the owner's callback. paintEvent draws a translucent copper band behind
 * the highlighted entry. m_items holds the entries alone, without dividers, so its indices match
 * those of m_choices.
 */
#include "kit/LWChoiceList.h"

#include "kit/DeviceMenuItem.h"
#include "kit/LW.h"
#include "kit/LWStacks.h"
#include "kit/MenuDivider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

LWChoiceList::LWChoiceList(QList<LWChoice> choices, Look look, std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices)), m_look(look), m_onChoose(std::move(onChoose))
{
    m_stack = lwVStack(this, 0, QMargins(0, 4, 0, 4));
    if (m_look.width > 0)
        setFixedWidth(m_look.width);
    // The entries take the focus; the list only moves it between them.
    setFocusPolicy(Qt::NoFocus);
    rebuild();
}

void LWChoiceList::setChoices(QList<LWChoice> choices)
{
    // Only titles and selected flags are compared, because std::function values cannot be compared
    // with each other. A list whose actions alone changed therefore keeps its widgets.
    const auto shown = [](const QList<LWChoice>& list) {
        QList<std::pair<QString, bool>> titles;
        for (const LWChoice& choice : list)
            titles.append({choice.title, choice.selected});
        return titles;
    };
    const bool same = shown(choices) == shown(m_choices);
    m_choices = std::move(choices);
    // An unchanged list keeps its entries, and so the highlight and a press
    // in progress; only what choosing does is new.
    if (!same)
        rebuild();
}

void LWChoiceList::rebuild()
{
    lwClearStack(m_stack);
    m_items.clear();
    for (int i = 0; i < m_choices.size(); ++i) {
        auto* item = new DeviceMenuItem(
            m_choices[i].title, m_choices[i].selected,
            [this, i] {
                if (m_onChoose)
                    m_onChoose(i);
            },
            this);
        item->installEventFilter(this);
        m_stack->addWidget(item);
        m_items.append(item);
        if (m_look.dividers)
            m_stack->addWidget(new MenuDivider(0.2, this));
    }
    // Keeps the highlight inside the new entries. With 3 entries and a highlight of 5 it becomes
    // 2. An empty list gives -1, which paintEvent and the Return key treat as no highlight.
    m_highlight = std::min(m_highlight, int(m_items.size()) - 1);
    update();
}

void LWChoiceList::highlight(int index)
{
    if (m_items.isEmpty())
        return;
    m_highlight = std::clamp(index, 0, int(m_items.size()) - 1);
    QWidget* item = m_items[m_highlight];
    // The focus moves only while it is already inside the list, so highlighting never pulls the
    // keyboard away from another widget.
    if (!item->hasFocus() && isAncestorOf(QApplication::focusWidget()))
        item->setFocus(Qt::OtherFocusReason);
    update();
}

bool LWChoiceList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A click or Tab that focuses an entry makes it the highlight. The event still reaches its
        // entry unchanged.
        if (const qsizetype index = m_items.indexOf(static_cast<QWidget*>(watched)); index >= 0) {
            m_highlight = int(index);
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LWChoiceList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        highlight(m_highlight + 1);
        break;
    case Qt::Key_Up:
        // With no highlight yet, Up starts from the last entry. Down from -1 reaches 0 through the
        // clamp in highlight().
        highlight(m_highlight < 0 ? int(m_items.size()) - 1 : m_highlight - 1);
        break;
    case Qt::Key_Home:
        highlight(0);
        break;
    case Qt::Key_End:
        highlight(int(m_items.size()) - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlight >= 0 && m_onChoose)
            m_onChoose(m_highlight);
        break;
    // Other keys, Escape among them, go to the base class, which passes them on to the parent.
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LWChoiceList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_items.isEmpty())
        return;
    // The keys go to the list as soon as its pop-up opens, on its current row.
    const auto selected = std::find_if(m_choices.cbegin(), m_choices.cend(), [](const LWChoice& c) { return c.selected; });
    // Example: with choices A, B (selected) and C the row is 1. With none selected it is 0.
    const int row = selected == m_choices.cend() ? 0 : int(selected - m_choices.cbegin());
    m_highlight = row;
    m_items[row]->setFocus(Qt::PopupFocusReason);
    update();
}

void LWChoiceList::paintEvent(QPaintEvent*)
{
    if (m_highlight < 0 || m_highlight >= m_items.size())
        return;
    QPainter p(this);
    p.fillRect(m_items[m_highlight]->geometry(), LW::withOpacity(LW::copper, 0.25));
}
