// The application-wide key watch: which keys hide the panel and are
// swallowed, and that every other key reaches the focused field unchanged.
#include "app/KeyMonitor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A text field that notes the keys that reach it (modifier keys included).
class CountingField : public QLineEdit {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << event->key();
        QLineEdit::keyPressEvent(event);
    }
};

struct KeyCase {
    const char* why;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool hides;
};

class KeyMonitorTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMonitorTest, HidesAndSwallowsOnlyTheHideKeys)
{
    const KeyCase& c = GetParam();
    int hides = 0;
    KeyMonitor monitor([&] { ++hides; });
    monitor.install();

    QWidget window;
    auto* field = new CountingField;
    field->setParent(&window);
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);

    QTest::keyClick(field, c.key, c.modifiers);
    EXPECT_EQ(hides, c.hides ? 1 : 0) << c.why;
    EXPECT_EQ(field->keys.count(c.key), c.hides ? 0 : 1) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyMonitorTest,
    ::testing::Values(KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, true},
                      KeyCase{"Escape with Shift still hides", Qt::Key_Escape, Qt::ShiftModifier, true},
                      KeyCase{"Control+W", Qt::Key_W, Qt::ControlModifier, true},
                      KeyCase{"Control+Alt+W: only Shift makes it another chord", Qt::Key_W,
                              Qt::ControlModifier | Qt::AltModifier, true},
                      KeyCase{"Control+Shift+W passes", Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
                      KeyCase{"plain w is typing", Qt::Key_W, Qt::NoModifier, false},
                      KeyCase{"Control+Q passes", Qt::Key_Q, Qt::ControlModifier, false},
                      KeyCase{"Return passes", Qt::Key_Return, Qt::NoModifier, false}));

TEST(KeyMonitorTest, TypedTextReachesTheFieldUnchanged)
{
    int hides = 0;
    KeyMonitor monitor([&] { ++hides; });
    monitor.install();
    QLineEdit field;
    field.show();
    QTest::keyClicks(&field, "Wow w");
    EXPECT_EQ(field.text(), "Wow w");
    EXPECT_EQ(hides, 0);
}

// With a pop-up open the hide keys are the pop-up's: Escape closes it, and
// only with none open does a key hide the panel.
TEST(KeyMonitorTest, WithAPopUpOpenTheHideKeysReachThePopUp)
{
    int hides = 0;
    KeyMonitor monitor([&] { ++hides; });
    monitor.install();
    QWidget popUp(nullptr, Qt::Popup);
    auto* field = new CountingField;
    field->setParent(&popUp);
    popUp.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &popUp);

    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), &popUp);
    QTest::keyClick(field, Qt::Key_Escape);  // Qt's pop-up closes on it
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(field->keys, (QList<int>{Qt::Key_Control, Qt::Key_W, Qt::Key_Escape}));
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(hides, 1);
}

}  // namespace
