/*
 * Tests PresetsMenu: rows built from the engine's preset list, a name field whose trimmed text
 * enables Save, a footer that switches between a hint and an error, and loading a preset by
 * clicking its row. setPresets edits the fake engine and rereads everything through the client
 * before a menu is built, so the menu starts from that list. Text reaches the field through
 * type(), one key event per character. Requests are checked by path on the fake engine. Name
 * trimming is table-driven, while error persistence, a 503 answer, the Return key and a fresh
 * menu's state get their own tests.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "menus/PresetNameField.h"
#include "menus/PresetsMenu.h"

#include "kit/WrappingText.h"
#include <QLineEdit>

namespace {

// The views' children, found as Qt tests find them.
template<class V> PresetNameField* nameField(const V& view)
{
    // &*view lets each helper take the menu by pointer.
    return child<PresetNameField>(&*view, "presetNameField");
}
template<class V> LWPlainButton* saveButton(const V& view)
{
    return child<LWPlainButton>(&*view, "presetSave");
}
template<class V> WrappingText* footer(const V& view)
{
    return child<WrappingText>(&*view, "presetsFooter");
}
template<class V> LWText* emptyText(const V& view)
{
    return child<LWText>(&*view, "noPresets");
}
template<class V> QList<LWPlainButton*> presetRows(const V& view)
{
    return childrenInLayoutOrder<LWPlainButton>(&*view, "presetRow");
}

const QString kHint = "A preset named \"default\" loads automatically on launch.";
const QString kError = "Could not save. Avoid slashes and dots in the name.";

class PresetsMenuTest : public MenuTest {
protected:
    void setPresets(const std::vector<std::string>& names)
    {
        state().edit([&](DemoEngine& e) {
            e.presets.clear();
            for (const std::string& name : names)
                e.presets.push_back(DemoEngine::Preset{name, e.racks});
        });
        // readAll() is needed so the client holds the new list before a menu reads it.
        readAll();
    }

    static QString rowName(LWPlainButton* row) { return child<LWText>(row->label(), "presetName")->text(); }
    // value(0) gives null rather than failing when the row has no symbol.
    static LWSymbol* rowSymbol(LWPlainButton* row) { return childrenNamed<LWSymbol>(row->label()).value(0); }

    static void type(PresetsMenu& menu, const QString& text)
    {
        QLineEdit* edit = nameField(&menu)->edit();
        edit->setFocus();
        // One key press per character, non-ASCII ones included.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

TEST_F(PresetsMenuTest, EmptyListShowsTheNoticeAndNoRows)
{
    setPresets({});
    PresetsMenu menu(client, nullptr);
    present(menu);
    EXPECT_TRUE(emptyText(&menu)->isVisible());
    EXPECT_EQ(emptyText(&menu)->text(), "No presets saved yet.");
    EXPECT_TRUE(presetRows(&menu).isEmpty());
    EXPECT_EQ(footer(&menu)->text(), kHint);
    EXPECT_FALSE(saveButton(&menu)->isEnabled());
    EXPECT_EQ(menu.width(), 240);
}

TEST_F(PresetsMenuTest, OnlyTheExactNameDefaultGetsTheStar)
{
    // Only the exact string "default" earns the star. A different case or surrounding spaces do
    // not.
    setPresets({"default", "Default", " default", "default ", "Live"});
    PresetsMenu menu(client, nullptr);
    present(menu);
    EXPECT_FALSE(emptyText(&menu)->isVisible());
    const auto rows = presetRows(&menu);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rowName(rows[0]), "default");
    EXPECT_EQ(rowSymbol(rows[0])->name(), "star.fill");
    EXPECT_EQ(rowSymbol(rows[0])->color(), LW::copperBright);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(rowSymbol(rows[i])->name(), "square.stack.3d.up") << rowName(rows[i]).toStdString();
        EXPECT_EQ(rowSymbol(rows[i])->color(), LW::textSecondary);
    }
    // Rows keep the engine's order, and the leading space of " default" is kept in its name.
    EXPECT_EQ(rowName(rows[2]), " default");
}

struct NameCase {
    const char* name;
    QString typed;
    // enabled is Save's state after typing. sent is the name expected in the request body and is
    // empty when nothing is sent.
    bool enabled;
    QString sent;
};

const NameCase kNameCases[] = {
    {"only_spaces_cannot_be_saved", "    ", false, {}},
    {"no_break_and_ideographic_spaces_count_as_blank", QString::fromUtf8("\u00a0\u3000 "), false, {}},
    {"surrounding_spaces_are_dropped_inner_ones_kept", "  My  Set  ", true, "My  Set"},
    {"other_characters_are_sent_as_typed", "Late.Night/Mix", true, "Late.Night/Mix"},
};

class PresetNameCases : public PresetsMenuTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PresetNameCases, SaveIsEnabledForTrimmedNameAndSendsIt)
{
    const NameCase& c = GetParam();
    PresetsMenu menu(client, nullptr);
    present(menu);
    type(menu, c.typed);
    EXPECT_EQ(saveButton(&menu)->isEnabled(), c.enabled);
    click(saveButton(&menu));
    if (!c.enabled) {
        // settle() gives a stray request time to arrive before the count of zero is checked.
        settle();
        EXPECT_EQ(engine.count("/presets/save"), 0);
        return;
    }
    ASSERT_TRUE(waitForRequests("/presets/save"));
    EXPECT_EQ(lastBody("/presets/save")["name"].toString(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Names, PresetNameCases, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetsMenuTest, TabsAreTrimmedButLineBreaksAreNot)
{
    EXPECT_EQ(PresetsMenu::trimmedName("\t a b \t"), "a b");
    // A lone newline survives trimming, while tabs and spaces are dropped.
    EXPECT_EQ(PresetsMenu::trimmedName("\n"), "\n");
    EXPECT_EQ(PresetsMenu::trimmedName("\t\t"), "");
}

TEST_F(PresetsMenuTest, RefusedSaveKeepsNameAndShowsErrorUntilASaveSucceeds)
{
    PresetsMenu menu(client, nullptr);
    present(menu);
    EXPECT_EQ(nameField(&menu)->strokeColor(), LW::border);

    type(menu, "a/b");
    click(saveButton(&menu));
    // The fake engine refuses "a/b", which sets saveError.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return menu.saveError(); }, kEventually));
    EXPECT_EQ(menu.newName(), "a/b");
    EXPECT_EQ(footer(&menu)->text(), kError);
    EXPECT_EQ(footer(&menu)->palette().color(QPalette::WindowText), LW::recRed);
    EXPECT_EQ(nameField(&menu)->strokeColor(), LW::withOpacity(LW::recRed, 0.6));

    // Editing does not clear the error.
    QTest::keyClick(nameField(&menu)->edit(), Qt::Key_Backspace);
    QTest::keyClick(nameField(&menu)->edit(), Qt::Key_Backspace);
    type(menu, "Studio");
    EXPECT_EQ(footer(&menu)->text(), kError);

    click(saveButton(&menu));
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !menu.saveError(); }, kEventually));
    EXPECT_EQ(lastBody("/presets/save")["name"].toString(), "aStudio");
    EXPECT_EQ(menu.newName(), "");
    EXPECT_EQ(footer(&menu)->text(), kHint);
    EXPECT_EQ(nameField(&menu)->strokeColor(), LW::border);
    // The client re-read the list, so the new name shows up.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return presetRows(&menu).size() == 2; }, kEventually));
    EXPECT_EQ(rowName(presetRows(&menu)[1]), "aStudio");
}

TEST_F(PresetsMenuTest, UnreachableEngineCountsAsRefusedSave)
{
    // A 503 answer for the save counts as a refusal, so the typed name stays.
    engine.answer("/presets/save", 503, "busy");
    PresetsMenu menu(client, nullptr);
    present(menu);
    type(menu, "Evening");
    click(saveButton(&menu));
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return menu.saveError(); }, kEventually));
    EXPECT_EQ(menu.newName(), "Evening");
}

TEST_F(PresetsMenuTest, ReturnInTheFieldSavesAsSaveWouldAndNotABlankName)
{
    PresetsMenu menu(client, nullptr);
    present(menu);
    type(menu, "   ");
    QTest::keyClick(nameField(&menu)->edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(engine.count("/presets/save"), 0) << "a blank name";

    nameField(&menu)->edit()->clear();
    type(menu, "Evening");
    QTest::keyClick(nameField(&menu)->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitForRequests("/presets/save"));
    EXPECT_EQ(lastBody("/presets/save")["name"].toString(), "Evening");
}

TEST_F(PresetsMenuTest, ChoosingAPresetClosesAtOnceAndLoadsIt)
{
    setPresets({"default", "Podcast"});
    // The load request is held so the menu's closing can be checked before the engine answers.
    engine.hold("/presets/load");
    QList<bool> presented;
    PresetsMenu menu(client, [&](bool shown) { presented << shown; });
    present(menu);
    click(presetRows(&menu)[1]);
    // Closed before the engine has answered the load.
    EXPECT_EQ(presented, QList<bool>{false});
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.held() == 1; }, kEventually));
    EXPECT_EQ(lastBody("/presets/load")["name"].toString(), "Podcast");
    // Releasing and settling lets the held request finish before the menu and engine are
    // destroyed.
    engine.release();
    settle();
}

TEST_F(PresetsMenuTest, NewMenuStartsWithEmptyFieldAndHint)
{
    {
        PresetsMenu failed(client, nullptr);
        present(failed);
        type(failed, "x.y");
        click(saveButton(&failed));
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return failed.saveError(); }, kEventually));
    }
    PresetsMenu reopened(client, nullptr);
    present(reopened);
    EXPECT_EQ(reopened.newName(), "");
    EXPECT_EQ(footer(&reopened)->text(), kHint);
    EXPECT_EQ(nameField(&reopened)->strokeColor(), LW::border);
}

}  // namespace
