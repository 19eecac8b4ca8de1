// The plug-in line: what it shows for a plug-in and which callback each
// control calls.
#include "racks/RackPluginLine.h"
#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWText.h"
#include "support/FindChild.h"
#include "support/RenderAt2x.h"

#include "PluginLineButtons.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The views' children, found as Qt tests find them.
template<class V> LWText* nameText(const V& view)
{
    return child<LWText>(&*view, "pluginNameText");
}
template<class V> LWText* badge(const V& view)
{
    return child<LWText>(&*view, "formatBadge");
}

PluginInfo plugin(QString name, QString format = QStringLiteral("VST3"), bool bypassed = false)
{
    PluginInfo p;
    p.rack = QStringLiteral("sys");
    p.index = 0;
    p.name = std::move(name);
    p.manufacturer = QStringLiteral("Kestrel Audio");
    p.format = std::move(format);
    p.bypassed = bypassed;
    return p;
}

// The brightest blue value drawn inside a child widget (2x pixels).
int brightest(const QImage& image, QWidget* child, QWidget* root)
{
    // The rectangle is doubled because the image was rendered at 2x.
    const QRect r(child->mapTo(root, QPoint(0, 0)) * 2, child->size() * 2);
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            most = std::max(most, image.pixelColor(x, y).blue());
    return most;
}

}  // namespace

TEST(RackPluginLine, FormatBadge)
{
    struct Case {
        const char* format;
        const char* badge;
    };
    // Only the exact spelling "AudioUnit" is shortened to "AU". Other casings, other formats and
    // an empty format pass through unchanged.
    const Case cases[] = {
        {"AudioUnit", "AU"}, {"audiounit", "audiounit"}, {"AUDIOUNIT", "AUDIOUNIT"}, {"VST3", "VST3"}, {"", ""}};
    for (const Case& c : cases) {
        // The two flags mark the line as first and last, which disables both move buttons, as the
        // only-plug-in test shows.
        RackPluginLine line(plugin("EQ", c.format), true, true, {});
        EXPECT_EQ(badge(&line)->text(), QString::fromLatin1(c.badge)) << c.format;
    }
}

TEST(RackPluginLine, EachControlCallsItsOwnCallback)
{
    QStringList calls;
    // note gives each control a callback that records its own label, so the order of calls can be
    // compared.
    auto note = [&calls](const char* what) { return [&calls, what] { calls << what; }; };
    // Neither the first nor the last line, so both move buttons are enabled and clickable.
    RackPluginLine line(plugin("Glasswing EQ"), false, false,
                        {note("bypass"), note("edit"), note("up"), note("down"), note("remove")});
    line.resize(320, 16);
    line.show();
    for (LWPlainButton* b : {bypassButton(&line), nameButton(&line), editButton(&line), moveUpButton(&line),
                             moveDownButton(&line), removeButton(&line)})
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    // The name and the editor button both call the edit callback, so "edit" appears twice.
    EXPECT_EQ(calls, (QStringList{"bypass", "edit", "edit", "up", "down", "remove"}));
}

TEST(RackPluginLine, OnlyPluginHasBothMoveButtonsDisabledAndDimmed)
{
    int moves = 0;
    // Only the two move callbacks are given, and they count clicks that must not happen while
    // disabled.
    RackPluginLine line(plugin("Glasswing EQ"), true, true, {{}, {}, [&] { ++moves; }, [&] { ++moves; }, {}});
    line.resize(320, 16);
    line.show();
    EXPECT_FALSE(moveUpButton(&line)->isEnabled());
    EXPECT_FALSE(moveDownButton(&line)->isEnabled());
    EXPECT_TRUE(editButton(&line)->isEnabled());
    QTest::mouseClick(moveUpButton(&line), Qt::LeftButton);
    QTest::mouseClick(moveDownButton(&line), Qt::LeftButton);
    EXPECT_EQ(moves, 0);

    // Drawn at 0.3 opacity: the same chevron, disabled and enabled.
    const int disabledDown = brightest(renderAt2x(&line), moveDownButton(&line), &line);
    line.setEdges(true, false);  // first of two: only "later"
    EXPECT_FALSE(moveUpButton(&line)->isEnabled());
    EXPECT_TRUE(moveDownButton(&line)->isEnabled());
    const QImage image = renderAt2x(&line);
    const int enabledDown = brightest(image, moveDownButton(&line), &line);
    // The enabled chevron must be bright enough for the ratio below to mean something.
    ASSERT_GT(enabledDown, 60);
    // A ratio near 0.3 shows the disabled chevron is the enabled one drawn at 0.3 opacity.
    EXPECT_NEAR(double(disabledDown) / enabledDown, 0.3, 0.03);
    EXPECT_NEAR(brightest(image, moveUpButton(&line), &line), disabledDown, 2) << "still dimmed";
}

TEST(RackPluginLine, BypassedPluginIsDrawnInTertiaryWithItsOwnHelp)
{
    RackPluginLine line(plugin("Ember Saturator", "LV2", true), false, false, {});
    EXPECT_EQ(nameText(&line)->color(), LW::textTertiary);
    EXPECT_EQ(bypassButton(&line)->toolTip(), QStringLiteral("Turn this plugin on"));
    // setPlugin switches the name colour and the help text back when the bypass is lifted.
    line.setPlugin(plugin("Ember Saturator", "LV2", false));
    EXPECT_EQ(nameText(&line)->color(), LW::textSecondary);
    EXPECT_EQ(bypassButton(&line)->toolTip(), QStringLiteral("Bypass this plugin"));
}

TEST(RackPluginLine, LongNameLosesItsMiddleAndTheButtonsStayVisible)
{
    // A 211-character name cannot fit a 260 px line, so it has to be shortened.
    const QString name = QStringLiteral("Begin") + QString(200, QLatin1Char('x')) + QStringLiteral("Finish");
    RackPluginLine line(plugin(name, "AudioUnit"), false, false, {});
    line.resize(260, 16);
    line.show();
    QTest::qWait(0);
    // shownText is the shortened text on screen, which keeps both ends. text() still holds the
    // full name.
    const QString shown = nameText(&line)->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Begin"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Finish"))) << shown.toStdString();
    EXPECT_LT(shown.size(), name.size());
    EXPECT_EQ(nameText(&line)->text(), name);
    for (QWidget* w : {static_cast<QWidget*>(badge(&line)), static_cast<QWidget*>(removeButton(&line)),
                       static_cast<QWidget*>(editButton(&line))}) {
        // The badge, the remove button and the editor button must each lie wholly inside the line
        // and have a width, so the long name never pushes them out.
        EXPECT_TRUE(line.rect().contains(QRect(w->mapTo(&line, QPoint(0, 0)), w->size())));
        EXPECT_GT(w->width(), 0);
    }
    EXPECT_LE(removeButton(&line)->geometry().right(), line.width());
}
