#include "racks/RackGainRow.h"

#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"

#include <QAbstractSlider>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// The slider works in thousandths of a dB: continuous for any hand.
constexpr int kUnitsPerDb = 1000;
constexpr qreal kKnob = 10;
constexpr qreal kTrack = 3;
}  // namespace

// A copper-tinted horizontal slider. A press anywhere on it starts an edit
// (the knob jumps to the press point), every position change while pressed is
// a write, and the release ends the edit. It takes no focus and ignores the
// wheel, so no value ever changes outside an edit.
class GainSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit GainSlider(QWidget* parent) : QAbstractSlider(parent)
    {
        setOrientation(Qt::Horizontal);
        setRange(int(RackGainRow::kMinimum) * kUnitsPerDb, int(RackGainRow::kMaximum) * kUnitsPerDb);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(kKnob) + 4);
    }

    QSize sizeHint() const override { return {120, int(kKnob) + 4}; }
    QSize minimumSizeHint() const override { return {int(kKnob) * 3, int(kKnob) + 4}; }

    int valueAt(qreal x) const
    {
        const qreal span = std::max<qreal>(1, width() - kKnob);
        const qreal fraction = std::clamp((x - kKnob / 2) / span, 0.0, 1.0);
        return minimum() + int(std::lround(fraction * (maximum() - minimum())));
    }
    qreal knobCentre() const
    {
        const qreal fraction = qreal(sliderPosition() - minimum()) / (maximum() - minimum());
        return kKnob / 2 + fraction * (width() - kKnob);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        const qreal x = event->position().x();
        m_grab = std::abs(x - knobCentre()) <= kKnob / 2 ? x - knobCentre() : 0;
        setSliderDown(true);  // the edit begins: the row takes the knob's value
        setSliderPosition(valueAt(x - m_grab));  // a press beside the knob moves it there
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!isSliderDown()) {
            event->ignore();
            return;
        }
        setSliderPosition(valueAt(event->position().x() - m_grab));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!isSliderDown() || event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        setSliderDown(false);
        event->accept();
    }
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal cy = height() / 2.0;
        const QRectF track(kKnob / 2, cy - kTrack / 2, width() - kKnob, kTrack);
        QPainterPath whole;
        whole.addRoundedRect(track, kTrack / 2, kTrack / 2);
        p.fillPath(whole, LW::withOpacity(LW::textPrimary, 0.12));
        const qreal knob = knobCentre();
        QPainterPath filled;
        filled.addRoundedRect(QRectF(track.left(), track.top(), knob - track.left(), kTrack), kTrack / 2, kTrack / 2);
        p.fillPath(filled, LW::copper);
        p.setPen(QPen(LW::withOpacity(LW::bgDeep, 0.5), 0.5));
        p.setBrush(QColor(0xe8, 0xe8, 0xea));
        p.drawEllipse(QPointF(knob, cy), kKnob / 2, kKnob / 2);
    }

private:
    qreal m_grab = 0;
};

RackGainRow::RackGainRow(QString label, double value, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), m_value(value), m_onChange(std::move(onChange))
{
    auto* stack = lwHStack(this, 7);
    auto* caption =
        new LWText(std::move(label), lwSystemFont(8, QFont::Normal, LWFontDesign::Monospaced), LW::textSecondary);
    caption->setFixedWidth(18);
    caption->setElideMode(Qt::ElideNone);
    m_slider = new GainSlider(this);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    lwSetAccessibleCaption(m_slider, caption);
    m_readout = new LWText(QString(), lwSystemFont(8, QFont::Normal, LWFontDesign::Monospaced), LW::textSecondary);
    m_readout->setFixedWidth(44);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stack->addWidget(caption, 0, Qt::AlignVCenter);
    stack->addWidget(m_slider, 1, Qt::AlignVCenter);
    stack->addWidget(m_readout, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_slider, &QAbstractSlider::sliderPressed, this,
            [this] { write(double(m_slider->sliderPosition()) / kUnitsPerDb); });
    connect(m_slider, &QAbstractSlider::sliderMoved, this, [this](int units) { write(double(units) / kUnitsPerDb); });
    connect(m_slider, &QAbstractSlider::sliderReleased, this, &RackGainRow::endEdit);
    showCurrent();
}

void RackGainRow::setValue(double value)
{
    m_value = value;
    if (!m_hasLocalValue)
        showCurrent();
}

QString RackGainRow::readoutText() const
{
    return m_readout->text();
}

double RackGainRow::roundedToTenth(double db)
{
    return std::round(db * 10.0) / 10.0;  // std::round: halves away from zero
}

QString RackGainRow::formatGain(double db)
{
    return QString::asprintf("%.1f dB", db);
}

void RackGainRow::write(double db)
{
    m_dragValue = db;
    m_hasLocalValue = true;
    m_readout->setText(formatGain(m_dragValue));
}

void RackGainRow::endEdit()
{
    m_hasLocalValue = false;
    const double reported = roundedToTenth(m_dragValue);
    showCurrent();
    if (m_onChange)
        m_onChange(reported);
}

void RackGainRow::showCurrent()
{
    const double v = shownValue();
    m_readout->setText(formatGain(v));
    // The knob stops at the ends of the track for values outside the range;
    // a value that is not a number parks it at 0 dB.
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, kMinimum, kMaximum);
    const QSignalBlocker quiet(m_slider);
    m_slider->setSliderPosition(int(std::lround(clamped * kUnitsPerDb)));
    m_slider->update();
}

#include "RackGainRow.moc"
