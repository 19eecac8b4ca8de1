/*
 * Fills the whole widget with the panel's black, LW::bgDeep.
 */
#include "kit/LWSurface.h"

#include "kit/LW.h"

#include <QPainter>

void LWSurface::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), LW::bgDeep);
}
