/*
 * Builds the badge from a dot and a caption in a fixed-size row and paints the capsule behind
 * them.
 */
#include "panel/RecordingBadge.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/StatusDot.h"

#include <QPainter>
#include <QPainterPath>

RecordingBadge::RecordingBadge(QWidget* parent) : QWidget(parent)
{
    auto* stack = lwHStack(this, 4, QMargins(8, 4, 8, 4));
    m_dot = new StatusDot(6, LW::recActive, LW::recActive, 4);
    m_caption = lwLabel(new LWText(tr("Rec"), lwSystemFont(9), LW::recActive), 9, LW::recActive);
    m_dot->setObjectName(QStringLiteral("recordingDot"));
    m_caption->setObjectName(QStringLiteral("recordingCaption"));
    stack->addWidget(m_dot, 0, Qt::AlignVCenter);
    stack->addWidget(m_caption, 0, Qt::AlignVCenter);
    // The fixed policy keeps the badge at its hint size instead of stretching in the top bar.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Recording"));
}

void RecordingBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // A radius of half the height rounds both ends fully; a height of 20 gives a radius of 10.
    const qreal radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    p.fillPath(capsule, LW::withOpacity(LW::recActive, 0.12));
}
