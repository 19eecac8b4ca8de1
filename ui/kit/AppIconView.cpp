#include "kit/AppIconView.h"

#include "kit/LW.h"
#include "kit/LWSymbols.h"

#include <QPainter>

AppIconView::AppIconView(QIcon icon, int box, qreal symbolSize, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_symbolSize(symbolSize)
{
    setFixedSize(box, box);
}

void AppIconView::setIcon(const QIcon& icon)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    update();
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_icon.isNull()) {
        m_icon.paint(&p, rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        return;
    }
    const qreal side = m_symbolSize;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    lwPaintSymbol(p, box, QStringLiteral("app.dashed"), LW::textSecondary);
}
