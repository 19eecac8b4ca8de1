// Palette, fonts, caption style, symbols and the mini meter, checked on
// rendered pixels where the look is fixed.
#include "kit/LW.h"
#include "kit/LWAction.h"
#include "kit/LWFonts.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "support/FindChild.h"
#include "support/RenderAt2x.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// Height in pixels of the bar's fill, read up its middle column from the bottom.
int filledPixels(const QImage& image, int column, const QColor& fill)
{
    int n = 0;
    for (int y = image.height() - 1; y >= 0 && closeTo(image.pixelColor(column, y), fill, 40); --y)
        ++n;
    return n;
}

}  // namespace

TEST(LWMiniMeter, BarsFollowTheLevelRules)
{
    struct Case {
        const char* why;
        double level;
        QColor colour;
        int pixels;  // at 2x; 10-point bar = 20 pixels
    };
    const Case cases[] = {
        {"silence draws a 1-point stub", 0.0, LW::copper, 2},
        {"a negative level draws the same stub", -1.0, LW::copper, 2},
        {"exactly 0.8 is still copper", 0.8, LW::copper, 16},
        {"above 0.8 turns red", 0.81, LW::meterRed, 16},
        {"1 fills the whole bar in red", 1.0, LW::meterRed, 20},
        {"above 1 still fills only the bar", 1.7, LW::meterRed, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LWMiniMeter meter(c.level, 0.5);
        const QImage image = renderAt2x(&meter);
        ASSERT_EQ(image.size(), QSize(44, 20));
        EXPECT_TRUE(closeTo(image.pixelColor(10, 19), c.colour)) << image.pixelColor(10, 19).name().toStdString();
        EXPECT_NEAR(filledPixels(image, 10, c.colour), c.pixels, 1);
        if (c.pixels < 20)  // above the fill: the bar's background (black at 0.4 over black)
            EXPECT_TRUE(closeTo(image.pixelColor(10, 0), QColor(Qt::black)));
        // The right bar (level 0.5) is unaffected: 10 pixels of copper.
        EXPECT_NEAR(filledPixels(image, 34, LW::copper), 10, 1);
    }
}

// Fractional levels keep their antialiased top edge and rounded corners at
// every pixel density, the first drawing at a height and every later one
// alike: each bar reads as its rounded fill rasterised at the exact height.
TEST(LWMiniMeter, FractionalLevelsDrawTheRoundedFillAtTheirExactHeight)
{
    const double levels[] = {0.0, 0.013, 0.25, 0.3337, 0.5, 0.6789, 0.8, 0.8123, 0.9999, 1.0};
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
        for (const double level : levels) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", level " << level);
            QImage bar(QSize(10, 10) * ratio, QImage::Format_ARGB32_Premultiplied);
            bar.setDevicePixelRatio(ratio);
            bar.fill(Qt::black);
            {
                QPainter p(&bar);
                p.fillRect(QRectF(0, 0, 10, 10), LW::meterBg);
                p.setRenderHint(QPainter::Antialiasing);
                const qreal height = std::max(1.0, 10 * level);
                QPainterPath fill;
                fill.addRoundedRect(QRectF(0, 10 - height, 10, height), 1, 1);
                p.fillPath(fill, level > 0.8 ? LW::meterRed : LW::copper);
            }
            LWMiniMeter meter(level, level);
            for (int round = 0; round < 2; ++round) {
                QImage image(QSize(22, 10) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::black);
                meter.render(&image);
                for (const int left : {0, int(12 * ratio)}) {
                    int worst = 0;
                    for (int y = 0; y < bar.height(); ++y)
                        for (int x = 0; x < bar.width(); ++x) {
                            const QColor a = image.pixelColor(left + x, y), b = bar.pixelColor(x, y);
                            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                              std::abs(a.blue() - b.blue())});
                        }
                    // A corner pixel varies this much between two heights
                    // a thousandth of a point apart, rasterised directly.
                    EXPECT_LE(worst, 12) << "drawing " << round + 1 << ", bar at " << left;
                }
            }
        }
    }
}

TEST(LWMiniMeter, BarsLeaveTheGapBetweenThemEmpty)
{
    LWMiniMeter meter(1, 1);
    const QImage image = renderAt2x(&meter, Qt::white);
    // 10-point bars with 2 points between them: pixels 20..23 stay background.
    EXPECT_EQ(image.pixelColor(21, 10), QColor(Qt::white));
    EXPECT_TRUE(closeTo(image.pixelColor(19, 10), LW::meterRed));
    EXPECT_TRUE(closeTo(image.pixelColor(24, 10), LW::meterRed));
}

TEST(LWLabelStyle, ShowsCapitalsWithTrackingWithoutChangingTheText)
{
    QLabel lower(QStringLiteral("offline"));
    lwLabel(&lower, 9, LW::textTertiary);
    EXPECT_EQ(lower.text(), QStringLiteral("offline"));
    EXPECT_NEAR(lwFontSize(lower.font()), 9.0, 0.01);
    EXPECT_EQ(lower.font().letterSpacingType(), QFont::AbsoluteSpacing);
    // Qt keeps letter spacing in 1/64 pixel steps.
    EXPECT_NEAR(lower.font().letterSpacing(), 1.44, 1.0 / 64);
    EXPECT_EQ(lower.palette().color(QPalette::WindowText), LW::textTertiary);

    // Drawn, the lower-case text is exactly the upper-case one.
    QLabel upper(QStringLiteral("OFFLINE"));
    lwLabel(&upper, 9, LW::textTertiary);
    upper.resize(upper.sizeHint());
    lower.resize(upper.sizeHint());
    const QImage a = renderAt2x(&lower), b = renderAt2x(&upper);
    EXPECT_EQ(a, b);
    bool inked = false;
    for (int y = 0; y < a.height() && !inked; ++y)
        for (int x = 0; x < a.width() && !inked; ++x)
            inked = closeTo(a.pixelColor(x, y), LW::textTertiary, 8);
    EXPECT_TRUE(inked) << "the caption is drawn in its colour";

    // Tracking: 0.16 x size after each character (1.6 points at size 10).
    QFont plain = LWLabelStyle{10, LW::textPrimary}.font();
    EXPECT_NEAR(plain.letterSpacing(), 1.6, 1.0 / 64);
    const qreal tracked = QFontMetricsF(plain).horizontalAdvance(QStringLiteral("ABCD"));
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const qreal untracked = QFontMetricsF(plain).horizontalAdvance(QStringLiteral("ABCD"));
    EXPECT_NEAR(tracked - untracked, 4 * 1.6, 0.5);
}

TEST(LWFonts, NamedFacesWhenTheFilesAreThere)
{
    // Whether the build has the files is decided by the files, not by the
    // lookup under test: files that are there must be found.
    bool filesThere = true;
    for (const char* file :
         {"IBMPlexMono_400Regular.ttf", "IBMPlexMono_500Medium.ttf", "InstrumentSerif_400Regular.ttf"})
        filesThere =
            filesThere && QFileInfo(QDir(QString::fromUtf8(testPaths::fontDir)), QLatin1String(file)).size() > 0;
#ifdef HARMOVA_FONTS_REQUIRED
    ASSERT_TRUE(filesThere) << "this build requires the font files in " << testPaths::fontDir;
#endif
    if (!filesThere)
        GTEST_SKIP() << "font files not fetched (no registry at build time)";
    ASSERT_TRUE(firstAvailable({QStringLiteral("IBMPlexMono-Medium")}, 12)) << "the files are there but not registered";
    const QFont bold = lwMono(12, QFont::Bold);
    EXPECT_EQ(QFontInfo(bold).family(), QStringLiteral("IBM Plex Mono"));
    EXPECT_EQ(QFontInfo(bold).styleName(), QStringLiteral("Medium")) << "no bold face is ever chosen";
    EXPECT_NEAR(lwFontSize(bold), 12, 0.01);
    EXPECT_EQ(QFontInfo(lwMono(9)).styleName(), QStringLiteral("Regular"));
    const QFont serif = lwSerif();
    EXPECT_EQ(QFontInfo(serif).family(), QStringLiteral("Instrument Serif"));
    EXPECT_NEAR(lwFontSize(serif), 19, 0.01);
    // Order of lookup: an absent name is skipped, the next one answers.
    const auto second =
        firstAvailable({QStringLiteral("NoSuchFace-Regular"), QStringLiteral("InstrumentSerif-Regular")}, 11);
    ASSERT_TRUE(second);
    EXPECT_EQ(QFontInfo(*second).family(), QStringLiteral("Instrument Serif"));
}

namespace {

// Measured rather than asked: fontconfig does not flag every monospaced face
// (Noto Sans Mono, for one) as fixed-pitch.
bool drawsMonospaced(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('M'));
}

}  // namespace

TEST(LWFonts, AbsentNamesGiveNothingAndTheFallbacksAreTheSystemDesigns)
{
    // The registry lookup is exact: a near name is no match.
    EXPECT_FALSE(firstAvailable({QStringLiteral("IBMPlexMono-Medum")}, 9));
    EXPECT_FALSE(firstAvailable({QStringLiteral("DejaVuSans Mono")}, 9));
    EXPECT_FALSE(firstAvailable({QStringLiteral("ibmplexmono-medium")}, 9));
    EXPECT_FALSE(firstAvailable({}, 9));

    const QFont mono = lwSystemFont(9, QFont::Medium, LWFontDesign::Monospaced);
    EXPECT_TRUE(drawsMonospaced(mono));
    EXPECT_EQ(mono.weight(), QFont::Medium);
    EXPECT_NEAR(lwFontSize(mono), 9, 0.01);
    const QFont serif = lwSystemFont(19 * 0.92, QFont::Normal, LWFontDesign::Serif);
    EXPECT_NEAR(lwFontSize(serif), 17.48, 0.01);
    EXPECT_FALSE(drawsMonospaced(serif));
}

TEST(LWAction, IconColourOverridesButTheCaptionStaysActive)
{
    LWAction action(QStringLiteral("circle.fill"), QStringLiteral("Record"), true, LW::recRed);
    action.resize(action.sizeHint());
    const QImage image = renderAt2x(&action);
    int red = 0, copper = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += closeTo(image.pixelColor(x, y), LW::recRed, 6);
            copper += closeTo(image.pixelColor(x, y), LW::copperBright, 6);
        }
    EXPECT_GT(red, 10) << "icon in the given colour";
    EXPECT_GT(copper, 3) << "caption in the active colour";

    action.setIconColor(std::nullopt);
    action.setActive(false);
    EXPECT_EQ(child<LWSymbol>(&action, "actionSymbol")->color(), LW::textSecondary);
    EXPECT_EQ(child<LWText>(&action, "actionCaption")->color(), LW::textSecondary);
}

TEST(LWSymbols, EveryNameDrawsTintedInTheRequestedColour)
{
    for (const QString& name : lwSymbolNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(lwHasSymbol(name));
        const QPixmap pixmap = lwSymbolPixmap(name, 16, LW::meterGreen, 2.0);
        const QImage image = pixmap.toImage();
        EXPECT_EQ(image.size(), QSize(32, 32));
        int inked = 0, foreign = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 250)
                    continue;
                ++inked;
                foreign += !closeTo(c, LW::meterGreen, 2);
            }
        EXPECT_GT(inked, 12);
        EXPECT_EQ(foreign, 0);
    }
    EXPECT_FALSE(lwHasSymbol(QStringLiteral("no.such.symbol")));
    // An unknown name draws nothing rather than failing.
    const QImage blank = lwSymbolPixmap(QStringLiteral("no.such.symbol"), 8, Qt::red).toImage();
    EXPECT_EQ(blank.pixelColor(4, 4).alpha(), 0);
}
