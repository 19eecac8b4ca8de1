/*
 * Sets up the copper slider: it takes keyboard focus by tab and click, is 16 pixels high, and
 * takes its look from the shared panel slider style sheet.
 */
#include "kit/CopperSlider.h"

#include "kit/LWPanelLook.h"

CopperSlider::CopperSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(16);
    setStyleSheet(lwSliderStyleSheet(12));
}
