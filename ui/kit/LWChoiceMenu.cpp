/*
 * Ties an anchor button to a pop-up binding whose content is built anew from the choices callback
 * each time it opens. The built list reports a position back to choose(), which runs that choice's
 * action and closes the pop-up. refresh() pushes new choices into a list that is already open.
 */
#include "kit/LWChoiceMenu.h"

#include <QAbstractButton>
#include <QPointer>

LWChoiceMenu::LWChoiceMenu(QAbstractButton* anchor, Qt::Edge edge, QString listName, Choices choices,
                           LWChoiceList::Look look)
    : LWPopoverBinding(anchor, edge,
                       [this, listName, look] {
                           auto* list = new LWChoiceList(m_choices(), look, [this](int index) { choose(index); });
                           list->setObjectName(listName);
                           return list;
                       }),
      m_choices(std::move(choices))
{
    connect(anchor, &QAbstractButton::clicked, this, &LWPopoverBinding::toggle);
}

LWChoiceList* LWChoiceMenu::list() const
{
    return qobject_cast<LWChoiceList*>(content());
}

void LWChoiceMenu::refresh()
{
    if (LWChoiceList* shown = list())
        shown->setChoices(m_choices());
}

void LWChoiceMenu::choose(int index)
{
    const LWChoiceList* shown = list();
    if (!shown || index < 0 || index >= shown->choices().size())
        return;
    // The action is copied and the menu is watched through a QPointer because the action may
    // change the choices or destroy this binding. Closing is skipped when the binding is gone.
    const std::function<void()> action = shown->choices()[index].action;
    QPointer<LWChoiceMenu> self(this);
    if (action)
        action();
    if (self)
        setShown(false);
}
