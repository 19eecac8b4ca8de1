// The one way a control opens a list of choices: a click on `anchor` opens or
// closes an LWChoiceList in a pop-up hanging from it, so placement, palette,
// outside click, Escape and the click that closes it on the control are the
// pop-up binding's, the same for every list. The choices are asked for each
// time the list opens and whenever refresh() is called; choosing one runs
// its action, then closes the list. Main thread only.
#pragma once

#include "kit/LWChoiceList.h"
#include "kit/LWPopoverBinding.h"

class QAbstractButton;

class LWChoiceMenu : public LWPopoverBinding {
    Q_OBJECT
public:
    using Choices = std::function<QList<LWChoice>()>;

    // The list is named `listName`; the pop-up takes this binding's name.
    LWChoiceMenu(QAbstractButton* anchor, Qt::Edge edge, QString listName, Choices choices,
                 LWChoiceList::Look look = {});

    // The choices changed: an open list shows the new ones.
    void refresh();
    LWChoiceList* list() const;

private:
    void choose(int index);

    Choices m_choices;
};
