/*
 * Paints and sizes each row of the plug-in list by hand, reading the model's display, symbol,
 * manufacturer and badge roles. rowSize derives one height for every row from the two text fonts,
 * and sizeHint returns it for any index, so the view can lay rows out without measuring each one.
 * paint draws back to front: highlight, badge, symbol, the two elided text lines, then the
 * divider, all between save and restore so the painter is handed back as it came.
 */
#include "racks/PluginRowDelegate.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWSymbols.h"
#include "racks/PluginListModel.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// sizeHint ignores the option it is given, so every row reports this width whatever the list's own
// width is.
constexpr int kRowWidth = 280;
constexpr qreal kInset = 10;  // leading and trailing
constexpr qreal kTopInset = 7;  // and bottom
constexpr qreal kSymbolBox = 16;
constexpr qreal kSpacing = 8;
constexpr qreal kDividerIndent = 34;

QFont nameFont()
{
    return lwSystemFont(11, QFont::Medium);
}
QFont makerFont()
{
    return lwSystemFont(8);
}
QFont badgeFont()
{
    return lwSystemFont(7, QFont::Bold, LWFontDesign::Monospaced);
}

}  // namespace

PluginRowDelegate::PluginRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{}

QSize PluginRowDelegate::rowSize()
{
    const QFontMetricsF name(nameFont());
    const QFontMetricsF maker(makerFont());
    // Top inset, name line, a 1-point gap, maker line and bottom inset, rounded up; for example
    // line heights of 13.2 and 10.1 give 7 + 13.2 + 1 + 10.1 + 7 = 38.3, so 39.
    return {kRowWidth, int(std::ceil(kTopInset + name.height() + 1 + maker.height() + kTopInset))};
}

QSize PluginRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return rowSize();
}

void PluginRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRectF row = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The whole row is the button; the pointer over it lights it faintly, the
    // keyboard's current row as a list pop-up's highlight does.
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(row, LW::withOpacity(LW::copper, 0.25));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(row, LW::withOpacity(LW::textPrimary, 0.04));

    const QFont name = nameFont(), maker = makerFont(), badge = badgeFont();
    const QFontMetricsF nameMetrics(name), makerMetrics(maker), badgeMetrics(badge);

    // Badge at the trailing edge.
    const QString badgeText = index.data(PluginListModel::BadgeRole).toString();
    // Four points of padding on each side of the text and one above and below it.
    const qreal badgeW = badgeMetrics.horizontalAdvance(badgeText) + 8;
    const qreal badgeH = badgeMetrics.height() + 2;
    // The badge's right edge sits kInset in from the row's right edge, and the badge is centred
    // vertically.
    const QRectF badgeRect(row.left() + row.width() - kInset - badgeW, row.top() + (row.height() - badgeH) / 2, badgeW,
                           badgeH);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badgeRect, 2, 2);
    p->fillPath(badgeShape, LW::bgRow);
    p->setFont(badge);
    p->setPen(LW::textTertiary);
    p->drawText(badgeRect, Qt::AlignCenter, badgeText);

    // Symbol in its box.
    lwPaintSymbol(*p, QRectF(row.left() + kInset, row.top() + (row.height() - 10) / 2.0, kSymbolBox, 10),
                  index.data(PluginListModel::SymbolRole).toString(), LW::copper);

    // Name over maker, one line each.
    const qreal textX = row.left() + kInset + kSymbolBox + kSpacing;
    // The text gets the room between the symbol box and the badge, less the spacing. It is clamped
    // at 0, so a badge wider than the row gives an empty rect rather than a negative one, and the
    // elided text is then empty.
    const qreal textW = std::max<qreal>(0, badgeRect.left() - kSpacing - textX);
    const qreal top = row.top() + kTopInset;
    p->setFont(name);
    p->setPen(LW::textPrimary);
    p->drawText(QRectF(textX, top, textW, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
    p->setFont(maker);
    p->setPen(LW::textTertiary);
    // The maker line starts 1 point below the name line, matching the gap that rowSize counts.
    p->drawText(
        QRectF(textX, top + nameMetrics.height() + 1, textW, makerMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        makerMetrics.elidedText(index.data(PluginListModel::ManufacturerRole).toString(), Qt::ElideRight, textW));

    // Divider, indented from the leading edge.
    p->fillRect(QRectF(row.left() + kDividerIndent, row.top() + row.height() - 1, row.width() - kDividerIndent, 1),
                LW::withOpacity(LW::textPrimary, 0.1 * 0.6));
    // Undoes the font, pen and antialiasing changes made above, so the painter leaves in the state
    // it arrived.
    p->restore();
}
