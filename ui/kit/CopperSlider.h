// A horizontal slider of the menus, tinted copper: the filled part of the
// track in the accent colour, a light round knob. Main thread only.
#pragma once

#include <QSlider>

class CopperSlider : public QSlider {
    Q_OBJECT
public:
    explicit CopperSlider(QWidget* parent = nullptr);
};
