/*
 * Draws and drives a horizontal slider. Pointer and key events become positions through valueAt
 * and knobCentre, which are inverses over the track between the knob's two end centres. A press
 * (or a moving key) begins an edit, each write goes out through valueWritten, and the matching
 * release ends it. m_grab keeps the pointer's offset into the knob during a drag, and m_keyEdit
 * marks a key edit so that only its release ends it.
 */
#include "kit/LWSlider.h"

#include "kit/LW.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Track thickness in points, also the radius of its rounded ends.
constexpr qreal kTrack = 3;

// The knob is opaque: the light grey it shows over the panel's black.
QColor knobColour()
{
    // 85% of the text colour over the background: a channel of 1.0 over 0.0 gives 0.85.
    const qreal level = 0.85;
    const auto mix = [&](qreal c, qreal under) { return float(c * level + under * (1 - level)); };
    return QColor::fromRgbF(mix(LW::textPrimary.redF(), LW::bgDeep.redF()),
                            mix(LW::textPrimary.greenF(), LW::bgDeep.greenF()),
                            mix(LW::textPrimary.blueF(), LW::bgDeep.blueF()));
}

bool movesSlider(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
}  // namespace

LWSlider::LWSlider(int knob, QWidget* parent) : QSlider(Qt::Horizontal, parent), m_knob(knob)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Two points of slack beyond the knob's diameter.
    setFixedHeight(knob + 4);
    // Inside an edit every move of the knob is a write, whoever moves it.
    connect(this, &QAbstractSlider::sliderMoved, this, &LWSlider::valueWritten);
}

QSize LWSlider::sizeHint() const
{
    return {120, int(m_knob) + 4};
}

QSize LWSlider::minimumSizeHint() const
{
    // Room for at least three knob widths of travel.
    return {int(m_knob) * 3, int(m_knob) + 4};
}

int LWSlider::valueAt(qreal x) const
{
    // The knob's centre travels from m_knob/2 to width - m_knob/2. With width 112 and knob 12,
    // span is 100, and x = 56 gives fraction 0.5, or 50 on a 0..100 slider. Points before 6 or
    // past 106 clamp to the ends. The floor of 1 keeps a too-narrow slider from dividing by zero.
    const qreal span = std::max<qreal>(1, width() - m_knob);
    const qreal fraction = std::clamp((x - m_knob / 2) / span, 0.0, 1.0);
    return minimum() + int(std::lround(fraction * (qreal(maximum()) - minimum())));
}

qreal LWSlider::knobCentre() const
{
    const qreal range = qreal(maximum()) - minimum();
    // Follows sliderPosition rather than value, so the knob tracks the drag. An empty range puts
    // it at the left end. Position 50 of 0..100 at width 112 gives 6 + 0.5 * 100 = 56, the inverse
    // of valueAt.
    const qreal fraction = range > 0 ? (sliderPosition() - minimum()) / range : 0;
    return m_knob / 2 + fraction * (width() - m_knob);
}

QRectF LWSlider::knobRect() const
{
    return {knobCentre() - m_knob / 2, height() / 2.0 - m_knob / 2, m_knob, m_knob};
}

void LWSlider::write(int value)
{
    // A move is reported through sliderMoved; a write that moves nothing is
    // reported all the same.
    if (value == sliderPosition())
        emit valueWritten(value);
    else
        setSliderPosition(value);
}

void LWSlider::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed during a drag is passed on, so it cannot restart the edit.
    if (event->button() != Qt::LeftButton || isSliderDown()) {
        event->ignore();
        return;
    }
    const qreal x = event->position().x();
    const qreal knob = knobCentre();
    // A press inside the knob keeps its offset from the centre. Knob at 56 and a press at 59 give
    // a grab of 3, so valueAt(56) leaves the value unchanged. A press elsewhere has no grab, and
    // the knob's centre jumps under the pointer.
    m_grab = std::abs(x - knob) <= m_knob / 2 ? x - knob : 0;
    // The slider is down before the first write, so editBegan precedes every valueWritten of the
    // edit.
    setSliderDown(true);
    emit editBegan();
    write(valueAt(x - m_grab));
    event->accept();
}

void LWSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    write(valueAt(event->position().x() - m_grab));
    event->accept();
}

void LWSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Only the left button's release ends the edit; other releases pass on.
    setSliderDown(false);
    emit editEnded();
    event->accept();
}

void LWSlider::wheelEvent(QWheelEvent* event)
{
    // Passed on, so a scroll area around the slider scrolls instead.
    event->ignore();
}

void LWSlider::keyPressEvent(QKeyEvent* event)
{
    // Keys are passed on while a drag is on, and so are keys that do not move the slider.
    if (isSliderDown() || !movesSlider(event->key())) {
        event->ignore();
        return;
    }
    // An auto-repeat with no edit open does not begin one, so the release that ends an edit always
    // belongs to its press.
    if (!m_keyEdit && !event->isAutoRepeat()) {
        m_keyEdit = true;
        emit editBegan();
    }
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // Ten steps, or the owner's page where that is longer (a slider whose
        // step is fine enough to reach an exact value still pages in tenths).
        const int page = std::max(10 * singleStep(), pageStep());
        // With singleStep 1 and pageStep 5 the page is 10; with pageStep 20 it is 20. The sum is
        // taken in 64 bits so a value near the int limits cannot overflow before the clamp.
        const int move = page * (event->key() == Qt::Key_PageUp ? 1 : -1);
        setValue(int(std::clamp<qint64>(qint64(value()) + move, minimum(), maximum())));
        event->accept();
    } else {
        QSlider::keyPressEvent(event);
    }
    // Every moving press of a key edit writes, auto-repeats included, even at an end where the
    // value cannot move.
    if (m_keyEdit)
        emit valueWritten(value());
}

void LWSlider::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are ignored, so a held key ends its edit only on the real release.
    if (!m_keyEdit || event->isAutoRepeat() || !movesSlider(event->key())) {
        event->ignore();
        return;
    }
    m_keyEdit = false;
    emit editEnded();
    event->accept();
}

void LWSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    // The track runs between the knob's end centres, so the knob never hangs past the widget's
    // edges.
    const QRectF track(m_knob / 2, cy - kTrack / 2, width() - m_knob, kTrack);
    QPainterPath whole;
    whole.addRoundedRect(track, kTrack / 2, kTrack / 2);
    p.fillPath(whole, LW::withOpacity(LW::textPrimary, 0.18));
    const qreal knob = knobCentre();
    QPainterPath filled;
    // The copper part runs from the track's start to the knob's centre.
    filled.addRoundedRect(QRectF(track.left(), track.top(), knob - track.left(), kTrack), kTrack / 2, kTrack / 2);
    p.fillPath(filled, LW::copper);
    p.setPen(QPen(LW::withOpacity(LW::bgDeep, 0.5), 0.5));
    p.setBrush(knobColour());
    p.drawEllipse(QPointF(knob, cy), m_knob / 2, m_knob / 2);
}
