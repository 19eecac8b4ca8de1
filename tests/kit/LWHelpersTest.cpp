// The keyed-rows and popover helpers every view builds on.
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWText.h"
#include "kit/PrimaryButtonLabel.h"
#include "support/FindChild.h"
#include "support/RenderAt2x.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// key ties an item to its row from one sync to the next; text can change while the key stays the
// same.
struct Item {
    QString key;
    QString text;
};

// Members are built in the order they are declared, so layout exists before rows is built on it.
// made counts how often the factory ran, which is how many rows were ever created.
struct Fixture {
    QWidget host;
    QVBoxLayout* layout = new QVBoxLayout(&host);
    LWKeyedRows<QLabel> rows{layout};
    int made = 0;

    void sync(const QList<Item>& items)
    {
        // sync takes the key of an item, a factory that creates a new row (counted in made), and
        // an update that receives the row, the item and its position in the list. The first test
        // shows that only keys without a row get a new one.
        rows.sync(
            items, [](const Item& i) { return i.key; },
            [this](const Item& i) {
                ++made;
                return new QLabel(i.text);
            },
            [](QLabel* row, const Item& i, int position) {
                row->setText(i.text);
                row->setProperty("position", position);
            });
    }
    // Reads the row texts in layout order. This assumes every layout item is a QLabel widget.
    QStringList shown() const
    {
        QStringList texts;
        for (int i = 0; i < layout->count(); ++i)
            texts << static_cast<QLabel*>(layout->itemAt(i)->widget())->text();
        return texts;
    }
};

}  // namespace

TEST(LWKeyedRows, RowsLiveAsLongAsTheirKeyIsListed)
{
    Fixture f;
    f.sync({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    // QPointer becomes null when its widget is deleted, so b can be checked later without reading
    // freed memory.
    QPointer<QLabel> a = f.rows.row("a"), b = f.rows.row("b"), c = f.rows.row("c");
    a->setProperty("local", 42);  // local state of the row

    // Reordered, renamed, one gone, one new.
    f.sync({{"c", "C2"}, {"d", "D"}, {"a", "A"}});
    // Three rows come from the first sync and only d is new in the second: 3 + 1 = 4.
    EXPECT_EQ(f.made, 4);
    EXPECT_EQ(f.rows.row("a"), a.data());
    EXPECT_EQ(f.rows.row("c"), c.data());
    EXPECT_EQ(a->property("local").toInt(), 42);
    EXPECT_EQ(c->text(), "C2");
    EXPECT_EQ(c->property("position").toInt(), 0);
    EXPECT_EQ(f.shown(), (QStringList{"C2", "D", "A"}));
    // The row of a key that left is only null once the posted deferred deletions have been
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "the row of a key that left is deleted";

    // An empty list removes every row from the layout.
    f.sync({});
    EXPECT_EQ(f.layout->count(), 0);
}

TEST(LWKeyedRows, AKeyListedTwiceGetsTwoRows)
{
    Fixture f;
    // Each entry gets its own row even when keys repeat, and a later sync with a single x leaves a
    // single row.
    f.sync({{"x", "first"}, {"x", "second"}});
    EXPECT_EQ(f.shown(), (QStringList{"first", "second"}));
    f.sync({{"x", "only"}});
    EXPECT_EQ(f.shown(), QStringList{"only"});
}

namespace {

// A list whose relayouts are counted, shown on screen like the panel's lists.
struct CountingLayout : QVBoxLayout {
    using QVBoxLayout::QVBoxLayout;
    // Counts setGeometry calls, and so the passes that lay the list out.
    int relayouts = 0;
    void setGeometry(const QRect& rect) override
    {
        ++relayouts;
        QVBoxLayout::setGeometry(rect);
    }
};

// Counts what happens to the rows: shown, hidden, moved, re-parented.
struct RowEvents : QObject {
    int count = 0;
    // Returning false only counts the event and still lets it reach the row or the host.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::ParentChange:
        case QEvent::LayoutRequest:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// Keys run from "0" to "count-1" and texts from "row 0" upward.
QList<Item> items(int count)
{
    QList<Item> list;
    for (int i = 0; i < count; ++i)
        list.push_back({QString::number(i), QStringLiteral("row %1").arg(i)});
    return list;
}

}  // namespace

// Showing each new row of a visible list laid the whole list out again, once
// per row: a list of N rows cost N relayouts of N rows.
TEST(LWKeyedRows, APassLaysTheVisibleListOutOnceWhateverItsLength)
{
    QWidget host;
    auto* layout = new CountingLayout(&host);
    LWKeyedRows<QLabel> rows{layout};
    host.resize(200, 400);
    host.show();
    // Lets the first show settle, so none of its layout passes are counted below.
    QCoreApplication::processEvents();
    auto sync = [&](const QList<Item>& list) {
        rows.sync(
            list, [](const Item& i) { return i.key; }, [](const Item& i) { return new QLabel(i.text); },
            [](QLabel* row, const Item& i, int) { row->setText(i.text); });
    };

    layout->relayouts = 0;
    sync(items(200));
    // Up to two passes are allowed for 200 rows, far below one pass per row.
    EXPECT_LE(layout->relayouts, 2);
    for (QLabel* row : rows.rows())
        ASSERT_TRUE(row->isVisible());

    // Reversed: every row moves, still one relayout, every row kept.
    QList<Item> reversed = items(200);
    std::reverse(reversed.begin(), reversed.end());
    // Key "0" moves from the first place to the last, index 199, and the row widget should stay
    // the same.
    QPointer<QLabel> first = rows.row("0");
    layout->relayouts = 0;
    sync(reversed);
    EXPECT_LE(layout->relayouts, 2);
    EXPECT_EQ(rows.at(199), first.data());
    EXPECT_EQ(layout->itemAt(199)->widget(), first.data());
}

TEST(LWKeyedRows, EqualDataTouchesNoWidgetAndNoLayout)
{
    QWidget host;
    auto* layout = new CountingLayout(&host);
    LWKeyedRows<QLabel> rows{layout};
    host.resize(200, 400);
    host.show();
    auto sync = [&](const QList<Item>& list) {
        rows.sync(
            list, [](const Item& i) { return i.key; }, [](const Item& i) { return new QLabel(i.text); },
            [](QLabel* row, const Item& i, int) {
                // Setting the text only when it differs means equal data changes nothing on the
                // row.
                if (row->text() != i.text)
                    row->setText(i.text);
            });
    };
    sync(items(30));
    QCoreApplication::processEvents();

    RowEvents events;
    // The filters go on only after the first sync's events are processed, so only the second,
    // identical sync is counted.
    host.installEventFilter(&events);
    for (QLabel* row : rows.rows())
        row->installEventFilter(&events);
    layout->relayouts = 0;
    sync(items(30));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.count, 0);
    EXPECT_EQ(layout->relayouts, 0);
}

TEST(LWPopover, ClosingByEscapeOutsideClickOrOwnerReportsOnce)
{
    QWidget window;
    window.resize(300, 200);
    auto* anchor = new QLabel(QStringLiteral("anchor"), &window);
    anchor->setGeometry(20, 20, 80, 20);
    window.show();

    enum class How { Escape, OutsideClick, Owner };
    // Each of the three ways of closing must report exactly once, including after the popover is
    // deleted.
    for (How how : {How::Escape, How::OutsideClick, How::Owner}) {
        int reports = 0;
        auto* content = new QLabel(QStringLiteral("content"));
        content->setFixedSize(120, 60);
        QPointer<LWPopover> popover = LWPopover::show(content, anchor, Qt::BottomEdge, [&reports] { ++reports; });
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(popover->content(), content);
        // Below the anchor, its arrow (the top inset) pointing up at it.
        EXPECT_GE(popover->geometry().top(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
        // The content sits below the arrow, so its top inside the popover equals kArrowHeight.
        EXPECT_EQ(content->geometry().top(), LWPopover::kArrowHeight);
        switch (how) {
        case How::Escape:
            QTest::keyClick(popover.data(), Qt::Key_Escape);
            break;
        case How::OutsideClick:
            // The point (-30, -30) lies outside the popover's rectangle.
            QTest::mouseClick(popover.data(), Qt::LeftButton, {}, QPoint(-30, -30));
            break;
        case How::Owner:
            popover->close();
            break;
        }
        EXPECT_EQ(reports, 1);
        // Destroying the popover must not report a second time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popover.isNull());
        EXPECT_EQ(reports, 1);
    }
}

TEST(LWPlainButton, WholeRectangleClicksAndDisabledOpacity)
{
    auto* label = new LWText(QStringLiteral("Remove"), lwSystemFont(9), LW::copperBright);
    LWPlainButton button(label);
    button.resize(button.sizeHint());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // A click at (1, 1), in the corner of the rectangle, still counts as a click.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 1);

    auto* square = new PrimaryButtonLabel(QStringLiteral("Save"), 6);
    LWPlainButton save(square);
    save.resize(save.sizeHint());
    save.setDisabledOpacity(0.3);
    const QImage enabled = renderAt2x(&save);
    // The pixel 4 in from the left at mid height lies on the label's copper fill.
    EXPECT_TRUE(closeTo(enabled.pixelColor(4, enabled.height() / 2), LW::copper));
    save.setEnabled(false);
    const QImage disabled = renderAt2x(&save);
    // When disabled, the button paints at opacity 0.3, which reads as copper at 0.3 over black.
    EXPECT_TRUE(closeTo(disabled.pixelColor(4, disabled.height() / 2), over(LW::copper, 0.3, Qt::black)));
    QTest::mouseClick(&save, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(PrimaryButtonLabel, PaddingAroundTheTitle)
{
    PrimaryButtonLabel label(QStringLiteral("Save"), 6);
    const QSize title = child<LWText>(&label, "primaryTitle")->sizeHint();
    // The size hint is the title's size plus 20 in width and 12 in height.
    EXPECT_EQ(label.sizeHint(), QSize(title.width() + 20, title.height() + 12));
}
