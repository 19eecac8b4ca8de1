/*
 * Builds a primary button's face as a copper rounded box, radius 5, with no stroke. It holds one
 * centred title in a horizontal stack with 10 points of side padding. setTitle passes the new text
 * to that title.
 */
#include "kit/PrimaryButtonLabel.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"

#include <cmath>

PrimaryButtonLabel::PrimaryButtonLabel(QString title, qreal verticalPadding, QWidget* parent)
    : RoundedBox(LW::copper, 5, QColor(), 1, parent)
{
    // The padding is rounded to whole pixels: 4.5 gives 5 above and 5 below.
    const int v = int(std::lround(verticalPadding));
    auto* stack = lwHStack(this, 0, QMargins(10, v, 10, v));
    m_title = new LWText(std::move(title), lwSystemFont(10, QFont::DemiBold), LW::textPrimary);
    m_title->setObjectName(QStringLiteral("primaryTitle"));
    stack->addWidget(m_title, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PrimaryButtonLabel::setTitle(const QString& title)
{
    m_title->setText(title);
}
