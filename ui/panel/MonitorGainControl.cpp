#include "panel/MonitorGainControl.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPanelLook.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {
// The slider works in whole steps of 0.5 dB.
int toSteps(double db)
{
    return int(std::lround(MonitorGainControl::snapped(db) / MonitorGainControl::kStepDb));
}
double fromSteps(int steps)
{
    return steps * MonitorGainControl::kStepDb;
}
}  // namespace

MonitorGainControl::MonitorGainControl(double value, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), m_value(value), m_onChange(std::move(onChange))
{
    auto* stack = lwHStack(this, 6, QMargins(10, 5, 10, 5));
    m_icon = new LWSymbol(QStringLiteral("speaker.wave.2.fill"), 9, LW::copperBright);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    m_slider->setRange(toSteps(kMinDb), toSteps(kMaxDb));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(kSliderWidth);
    m_slider->setFixedHeight(14);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setAccessibleName(tr("Monitor gain"));
    m_slider->setStyleSheet(lwSliderStyleSheet(10));
    m_slider->installEventFilter(this);

    m_readout = new LWText(QString(), lwSystemFont(9, QFont::Normal, LWFontDesign::Monospaced), LW::textSecondary);
    m_readout->setObjectName(QStringLiteral("gainReadout"));
    m_readout->setFixedWidth(36);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    stack->addWidget(m_icon, 0, Qt::AlignVCenter);
    stack->addWidget(m_slider, 0, Qt::AlignVCenter);
    stack->addWidget(m_readout, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Every value the slider reports comes from the user: programmatic moves
    // below are made with its signals blocked.
    connect(m_slider, &QSlider::valueChanged, this, [this](int steps) {
        m_dragValue = fromSteps(steps);
        m_hasLocalValue = true;
        m_editReportedValue = true;
        m_readout->setText(readoutText(m_dragValue));
    });
    showCurrent();
}

void MonitorGainControl::setValue(double value)
{
    m_value = value;
    showCurrent();
}

void MonitorGainControl::setSliderWidth(int width)
{
    width = std::clamp(width, kMinSliderWidth, kSliderWidth);
    if (width == m_slider->width() && m_slider->minimumWidth() == width)
        return;
    m_slider->setFixedWidth(width);
    updateGeometry();
}

void MonitorGainControl::setCompact(bool compact)
{
    auto* stack = static_cast<QBoxLayout*>(layout());
    const QMargins margins = compact ? QMargins(4, 5, 4, 5) : QMargins(10, 5, 10, 5);
    if (stack->contentsMargins() == margins)
        return;
    stack->setContentsMargins(margins);
    stack->setSpacing(compact ? 3 : 6);
    updateGeometry();
}

QString MonitorGainControl::readoutText(double db)
{
    return QString::asprintf("%+.1f", db);
}

double MonitorGainControl::snapped(double db)
{
    if (std::isnan(db))
        return 0;
    return std::clamp(std::round(db / kStepDb) * kStepDb, kMinDb, kMaxDb);
}

void MonitorGainControl::showCurrent()
{
    const double shown = shownValue();
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(toSteps(shown));
    }
    m_readout->setText(readoutText(shown));
}

bool MonitorGainControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                beginEdit();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_editing && !m_forwarding) {
                // Let the slider finish its own handling of the release first
                // (the event comes back through this filter once, and passes).
                m_forwarding = true;
                QCoreApplication::sendEvent(m_slider, event);
                m_forwarding = false;
                endEdit();
                return true;
            }
            break;
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // One engine request per notch or key would defeat "send once".
            event->ignore();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorGainControl::beginEdit()
{
    // Editing began: nothing changes yet.
    m_editing = true;
    m_editReportedValue = false;
}

void MonitorGainControl::endEdit()
{
    m_editing = false;
    // A press and release that moved nothing (a click on the knob itself)
    // reports no value. Sending the stale or initial drag value then would
    // set an unrelated gain, so it sends the gain shown at the press instead.
    if (!m_editReportedValue)
        m_dragValue = snapped(m_value);
    m_hasLocalValue = false;
    showCurrent();
    if (m_onChange)
        m_onChange(m_dragValue);
}

void MonitorGainControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    p.fillPath(shape, LW::bgRow);
    p.setPen(QPen(LW::border, 0.5));
    p.drawPath(shape);
}
