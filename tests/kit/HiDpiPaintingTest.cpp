// Symbols and app icons in a 2x render (the screenshots, a HiDPI screen) are
// drawn at 2x, not drawn at 1x and stretched.
#include "kit/AppIconView.h"
#include "kit/LW.h"
#include "kit/LWSymbols.h"
#include "support/RenderAt2x.h"

#include <QIcon>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The picture pixel for pixel on black.
QImage onBlack(QImage picture)
{
    picture.setDevicePixelRatio(1);
    QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter(&image).drawImage(0, 0, picture);
    return image;
}

// Pixels of two equally sized pictures that differ clearly.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += !closeTo(a.pixelColor(x, y), b.pixelColor(x, y), 40);
    return count;
}

TEST(HiDpiPainting, SymbolInA2xRenderIsDrawnAt2x)
{
    for (const char* name : {"plus", "mic.fill", "gearshape", "checkmark"}) {
        SCOPED_TRACE(name);
        LWSymbol symbol(QString::fromLatin1(name), 12, LW::textPrimary);
        symbol.resize(12, 12);
        QImage rendered = renderAt2x(&symbol);
        ASSERT_EQ(rendered.size(), QSize(24, 24));
        rendered.setDevicePixelRatio(1);
        const QImage sharp = onBlack(lwSymbolPixmap(QString::fromLatin1(name), 12, LW::textPrimary, 2.0).toImage());
        ASSERT_EQ(sharp.size(), rendered.size());
        EXPECT_LE(differingPixels(rendered, sharp), 2);
    }
}

TEST(HiDpiPainting, AppIconInA2xRenderTakesTheIconsLargerPicture)
{
    // Two pictures of the icon, told apart by colour: the 1x one red, the 2x one green.
    QPixmap small(18, 18), large(36, 36);
    small.fill(Qt::red);
    large.fill(Qt::green);
    QIcon icon;
    icon.addPixmap(small);
    icon.addPixmap(large);
    AppIconView view(icon, 18, 14);
    const QImage rendered = renderAt2x(&view);
    EXPECT_TRUE(closeTo(rendered.pixelColor(18, 18), Qt::green)) << rendered.pixelColor(18, 18).name().toStdString();
}

}  // namespace
