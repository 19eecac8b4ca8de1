// The panel at its standard width with texts and rows longer than it has room
// for: engine texts are cut with "…" and keep their gaps, and the toolbar
// keeps every item in view while monitoring.
#include "support/ViewTesting.h"

#include "kit/LWSlider.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"
#include "panel/EffectsToolbar.h"
#include "panel/MixerView.h"
#include "panel/PermissionBanner.h"
#include "panel/StatusBar.h"

#include <QAbstractButton>

namespace {

const QString kLongText =
    QStringLiteral("The audio engine is waiting for permission to record the system audio and the microphone; open the "
                   "system settings, allow Harmova under Privacy and Security, then return here and wait a moment");

class PanelFitTest : public ViewTest {
protected:
    PanelFitTest() : ViewTest(true) {}
};

TEST_F(PanelFitTest, BannerCutsALongEngineTextWithAnEllipsisOnItsSecondLine)
{
    // The banner is laid out at a 360-pixel width and at its own preferred height, so the long
    // text has to be cut to fit that height rather than making the banner grow.
    PermissionBanner banner(client, kLongText);
    banner.resize(360, banner.sizeHint().height());
    present(banner);
    auto* message = banner.findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    const QString shown = message->text();
    // U+2026 is the single ellipsis character, which the cut text ends with instead of three dots.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // At most one newline in the shown text means at most two lines on screen.
    EXPECT_LE(shown.count(QLatin1Char('\n')), 1);
    // Two line spacings plus 2 pixels of slack is the tallest the label may be; a third line would
    // go past this.
    EXPECT_LE(message->height(), 2 * message->fontMetrics().lineSpacing() + 2);
    // The label shows the cut copy, while message() still returns the full string that was passed
    // in.
    EXPECT_EQ(banner.message(), kLongText) << "the engine's text itself is kept";
}

TEST_F(PanelFitTest, ALongStatusTextIsCutAndKeepsItsGapToTheVersion)
{
    state().edit([](DemoEngine& s) {
        s.statusText = kLongText.toStdString();
        return 0;
    });
    // readAll() runs before the bar is built, so the bar starts out with the edited status text.
    readAll();
    StatusBar bar(client, MainTab::mixer);
    bar.resize(360, bar.sizeHint().height());
    present(bar);
    LWText* status = nullptr;
    LWText* version = nullptr;
    // The two texts are matched by content because text() keeps the whole string, while
    // shownText() holds the cut form checked below.
    for (LWText* text : bar.findChildren<LWText*>()) {
        if (text->text() == kLongText)
            status = text;
        else if (text->text() == QStringLiteral("v1.4.2"))
            version = text;
    }
    ASSERT_NE(status, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026))) << status->shownText().toStdString();
    // QRect::right() is the last pixel inside the rectangle, so a difference of 8 leaves 7 clear
    // pixels; for example, if the status ends at x 300, the version must start at x 308 or later.
    EXPECT_GE(version->geometry().left() - status->geometry().right(), 8) << "no gap before the version";
    // The version must still end inside the bar after the status text has been cut.
    EXPECT_LE(version->geometry().right(), bar.width());
}

TEST_F(PanelFitTest, WhileMonitoringEveryToolbarItemStaysInViewAndTheSliderGivesWay)
{
    // Monitoring turns on the toolbar state that has to fit its slider next to all five buttons.
    state().edit([](DemoEngine& s) {
        s.monitorMic = true;
        return 0;
    });
    readAll();
    MixerView view(client, MainTab::effects);
    view.resize(360, 760);
    present(view);
    settle();
    auto* toolbar = view.findChild<EffectsToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    const QRect row = toolbar->rect();
    int items = 0;
    for (QAbstractButton* item : toolbar->findChildren<QAbstractButton*>()) {
        // Only visible buttons with an accessible name count as toolbar items; unnamed or hidden
        // buttons are left out of both the count and the checks.
        if (item->accessibleName().isEmpty() || !item->isVisible())
            continue;
        ++items;
        // mapTo gives the button's origin in toolbar coordinates, so buttons nested in inner
        // widgets are compared against the same row rectangle.
        const QRect at(item->mapTo(toolbar, QPoint(0, 0)), item->size());
        EXPECT_TRUE(row.contains(at)) << item->accessibleName().toStdString() << " runs past the toolbar";
        // A width below sizeHint would mean the layout squeezed the button instead of the slider.
        EXPECT_GE(item->width(), item->sizeHint().width()) << item->accessibleName().toStdString() << " is cut";
    }
    EXPECT_EQ(items, 5) << "Monitor, Record, Retro, Presets, Sources";
    auto* slider = toolbar->findChild<LWSlider*>();
    ASSERT_NE(slider, nullptr);
    // The slider still has some width, but it is the item that shrinks to make room for the
    // buttons.
    EXPECT_GT(slider->width(), 0);
    EXPECT_LE(QRect(slider->mapTo(toolbar, QPoint(0, 0)), slider->size()).right(), row.right());
}

}  // namespace
