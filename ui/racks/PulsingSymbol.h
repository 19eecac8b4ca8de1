// A symbol whose colour pulses for as long as it is on screen: the scanning
// view's gear. Main thread only.
#pragma once

#include "kit/LWSymbols.h"

#include <QTimer>

class PulsingSymbol : public LWSymbol {
    Q_OBJECT
public:
    PulsingSymbol(const QString& name, qreal size, QColor color, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void step();

    QColor m_base;
    QTimer m_timer;
    double m_phase = 0;
};
