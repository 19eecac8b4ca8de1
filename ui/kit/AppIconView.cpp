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
        // Picked at the target's pixel ratio, so a 2x render or screen gets
        // the icon's sharp size rather than the 1x one stretched.
        const QPixmap pixmap = m_icon.pixmap(size(), lwTargetPixelRatio(p));
        const QSizeF shown = QSizeF(pixmap.deviceIndependentSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), pixmap,
                     QRectF(pixmap.rect()));
        return;
    }
    const qreal side = m_symbolSize;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    lwPaintSymbol(p, box, QStringLiteral("app.dashed"), LW::textSecondary);
}
