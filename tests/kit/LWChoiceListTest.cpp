// The kit's list of choices: what every list pop-up of the panel shares.
#include "kit/DeviceMenuItem.h"
#include "kit/LWChoiceList.h"
#include "support/FindChild.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each of the three choices starts unselected, and its action appends its own title to *ran, so a
// test can read which choices ran and in what order. The list keeps pointers to ran, so ran must
// outlive every list built from these choices.
QList<LWChoice> choices(QStringList* ran)
{
    QList<LWChoice> list;
    for (const char* title : {"System Default", "Studio Monitors", "Mix & Master"})
        list.append({QString::fromLatin1(title), false, [ran, title] { ran->append(QString::fromLatin1(title)); }});
    return list;
}

struct List {
    QStringList ran;
    // ran is declared before list, so it already exists when choices(&ran) is called. The choose
    // callback looks up list.choices() only when it is called, so after setChoices an index runs
    // the action of the current choices.
    LWChoiceList list{choices(&ran), {}, [this](int index) { list.choices()[index].action(); }};
    QList<DeviceMenuItem*> entries() const { return childrenInLayoutOrder<DeviceMenuItem>(&list); }
};

TEST(LWChoiceList, ArrowsMoveTheHighlightAndReturnChoosesIt)
{
    List l;
    EXPECT_EQ(l.list.highlighted(), -1) << "nothing is highlighted before a key";
    QTest::keyClick(&l.list, Qt::Key_Return);
    EXPECT_TRUE(l.ran.isEmpty()) << "Return without a highlight chooses nothing";

    // Four Down presses on three entries move the highlight -1, 0, 1, 2 and then keep it at 2.
    QTest::keyClick(&l.list, Qt::Key_Down);
    QTest::keyClick(&l.list, Qt::Key_Down);
    QTest::keyClick(&l.list, Qt::Key_Down);
    QTest::keyClick(&l.list, Qt::Key_Down);
    EXPECT_EQ(l.list.highlighted(), 2) << "the highlight stops at the last entry";
    QTest::keyClick(&l.list, Qt::Key_Up);
    // Up from 2 leaves the highlight on 1, the second entry, so Return runs only "Studio
    // Monitors".
    QTest::keyClick(&l.list, Qt::Key_Return);
    EXPECT_EQ(l.ran, QStringList{"Studio Monitors"});
}

TEST(LWChoiceList, EntriesShowTitlesLiterallyAndAClickChooses)
{
    List l;
    const QList<DeviceMenuItem*> entries = l.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2]->title(), "Mix & Master");
    QTest::mouseClick(entries[2], Qt::LeftButton, {}, entries[2]->rect().center());
    EXPECT_EQ(l.ran, QStringList{"Mix & Master"});
}

TEST(LWChoiceList, TheSameChoicesAgainKeepTheEntriesAndTheHighlight)
{
    List l;
    const QList<DeviceMenuItem*> before = l.entries();
    QTest::keyClick(&l.list, Qt::Key_Down);
    l.list.setChoices(choices(&l.ran));
    EXPECT_EQ(l.entries(), before);
    EXPECT_EQ(l.list.highlighted(), 0);

    // mid(1) drops "System Default" and leaves two entries, and marking the first one selected
    // makes the list differ from the one shown.
    QList<LWChoice> shorter = choices(&l.ran).mid(1);
    shorter[0].selected = true;
    l.list.setChoices(shorter);
    ASSERT_EQ(l.entries().size(), 2);
    EXPECT_TRUE(l.entries()[0]->hasCheckmark()) << "a changed list is drawn anew";
}

}  // namespace
