#include "kit/CopperSlider.h"

#include "kit/LW.h"

CopperSlider::CopperSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(16);
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 3px; border-radius: 1px; background: %1; }"
                                 "QSlider::sub-page:horizontal { height: 3px; border-radius: 1px; background: %2; }"
                                 "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0; "
                                 "border-radius: 6px; background: #d9d9d9; }")
                      .arg(QStringLiteral("rgba(255, 255, 255, 46)"), LW::copper.name()));
}
