#include "kit/MenuDivider.h"

#include "kit/LW.h"

#include <QPainter>

namespace {
// A separator on the black panel reads as a light grey hairline.
const QColor kSeparator = LW::withOpacity(LW::textPrimary, 0.55);
}  // namespace

MenuDivider::MenuDivider(qreal opacity, QWidget* parent) : MenuDivider(kSeparator, opacity, parent)
{}

MenuDivider::MenuDivider(const QColor& colour, qreal opacity, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), LW::withOpacity(m_colour, m_opacity));
}
