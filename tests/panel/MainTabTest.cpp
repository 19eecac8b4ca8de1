// The tab type, its text form and the remembered tab.
#include "panel/MainTab.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test gets its own empty settings folder, never the user's.
class MainTabTest : public ::testing::Test {
protected:
    // Points user-scope native settings at the temporary folder before any read or write, so each
    // test starts empty and never touches the user's settings.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    // Opens the same organisation and application settings that MainTab reads and writes.
    static QSettings settings()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Harmova");
    }
    QTemporaryDir m_dir;
};

struct RawCase {
    const char* why;
    QString text;
    std::optional<MainTab> expected;
};

TEST_F(MainTabTest, OnlyTheExactRawValuesMakeATab)
{
    // Only the exact lowercase words parse; any change of case, surrounding whitespace, an empty
    // string or an unknown word gives no tab.
    const RawCase cases[] = {
        {"mixer", "mixer", MainTab::mixer},
        {"effects", "effects", MainTab::effects},
        {"capitalised", "Effects", std::nullopt},
        {"upper case", "MIXER", std::nullopt},
        {"leading blank", " effects", std::nullopt},
        {"trailing newline", "mixer\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"other word", "racks", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MainTab::fromRawValue(c.text), c.expected);
    }
    EXPECT_EQ(MainTab(MainTab::mixer).rawValue(), "mixer");
    EXPECT_EQ(MainTab(MainTab::effects).rawValue(), "effects");
    // The two notification names are pinned to these exact strings.
    EXPECT_EQ(MainTab::changed, "LudwellMainTabChanged");
    EXPECT_EQ(MainTab::select, "LudwellSelectMainTab");
}

TEST_F(MainTabTest, NothingStoredYetOpensOnMixer)
{
    // With an empty settings folder, the tab falls back to mixer.
    EXPECT_EQ(MainTab::stored(), MainTab::mixer);
}

struct StoredCase {
    const char* why;
    QVariant stored;
    MainTab expected;
};

TEST_F(MainTabTest, OnlyTheExactWordEffectsRestoresTheEffectsTab)
{
    // Any stored value other than the exact string "effects" restores mixer, including values of
    // other types.
    const StoredCase cases[] = {
        {"effects", QString("effects"), MainTab::effects},
        {"mixer", QString("mixer"), MainTab::mixer},
        {"capitalised", QString("Effects"), MainTab::mixer},
        {"empty string", QString(""), MainTab::mixer},
        {"with a blank", QString("effects "), MainTab::mixer},
        {"a list holding effects", QStringList{"effects", "mixer"}, MainTab::mixer},
        {"a number", 1, MainTab::mixer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            QSettings s = settings();
            s.setValue("mainTab", c.stored);
            // sync() flushes the write, and the scope ends this QSettings object before stored()
            // reads.
            s.sync();
        }
        EXPECT_EQ(MainTab::stored(), c.expected);
    }
}

TEST_F(MainTabTest, StoreWritesTheRawValueUnderMainTabAndIsReadBackAfresh)
{
    MainTab::store(MainTab::effects);
    // store() writes the raw value under the key mainTab.
    EXPECT_EQ(settings().value("mainTab").toString(), "effects");
    EXPECT_EQ(MainTab::stored(), MainTab::effects);

    // Another writer (a second process, say) is seen on the next read.
    {
        QSettings s = settings();
        s.setValue("mainTab", "mixer");
        s.sync();
    }
    // stored() reads the settings again on each call, so a value written elsewhere after store()
    // wins.
    EXPECT_EQ(MainTab::stored(), MainTab::mixer);
}

TEST_F(MainTabTest, StoredFileLivesInTheOrganisationFolder)
{
    MainTab::store(MainTab::effects);
    // The native format here writes a .conf file inside an organisation-named folder under the
    // redirected path.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("Orvane/Harmova.conf")));
}

}  // namespace
