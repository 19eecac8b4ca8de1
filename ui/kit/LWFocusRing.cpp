#include "kit/LWFocusRing.h"

#include "kit/LW.h"

#include <QPainter>

LWFocusRing::LWFocusRing(QWidget* parent) : QFocusFrame(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LWFocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 1.5;
    p.setPen(QPen(LW::copper, pen));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.drawRoundedRect(ring, 4, 4);
}
