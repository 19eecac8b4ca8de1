/*
 * Draws one line of text in the widget's font, in the palette's WindowText colour, aligned within
 * its rectangle and cut to fit when an elide mode is set. A text or font change calls
 * updateGeometry before update, so the layout asks sizeHint again before the repaint; an elide
 * mode change does the same and also switches the horizontal size policy. sizeHint always measures
 * the whole text, while shownText cuts it to the current width at paint time. lwReadout builds a
 * right-aligned monospaced instance of a fixed width for numbers that change.
 */
#include "kit/LWText.h"

#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

// The size policy starts Fixed, so the widget keeps its natural width until setElideMode chooses
// otherwise.
LWText::LWText(QString text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text))
{
    setFont(font);
    setColor(color);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LWText::setText(const QString& text)
{
    // Setting the same text again does no relayout, repaint or announcement.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    // lwAnnounceNameChange runs only while no accessible name has been set on the widget; with an
    // explicit name, a text change announces nothing.
    if (accessibleName().isEmpty())
        lwAnnounceNameChange(this);
}

void LWText::setColor(const QColor& color)
{
    QPalette p = palette();
    // The colour is skipped only when it matches a palette set on this widget. On the
    // constructor's first call WA_SetPalette is still unset, so the colour is always stored
    // explicitly, even when the inherited WindowText already matches.
    if (p.color(QPalette::WindowText) == color && testAttribute(Qt::WA_SetPalette))
        return;
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor LWText::color() const
{
    return palette().color(QPalette::WindowText);
}

void LWText::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // With an elide mode the horizontal policy becomes Preferred, and minimumSizeHint drops to
    // zero width, so the layout may give it less than the whole text.
    setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void LWText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QString LWText::shownText() const
{
    if (m_elide == Qt::ElideNone)
        return m_text;
    // The text is cut at the widget's current width, for example to "Headph…" when the whole name
    // needs more pixels than width() gives.
    return fontMetrics().elidedText(m_text, m_elide, width());
}

QSize LWText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Fractional advances are rounded up so the last glyph is not clipped: an advance of 52.3
    // gives a width of 53.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize LWText::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return sizeHint();
    // Zero width lets a layout squeeze an eliding text away entirely; the height still fits one
    // line.
    return {0, sizeHint().height()};
}

void LWText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(color());
    p.setFont(font());
    // TextSingleLine draws any line breaks in the text as spaces, matching the one-line height of
    // sizeHint.
    p.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shownText());
}

void LWText::changeEvent(QEvent* event)
{
    // A new font changes both measurements and glyphs, so this needs a relayout as well as a
    // repaint.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

LWText* lwReadout(qreal size, const QColor& color, int width)
{
    // The text starts empty; the caller fills it with setText.
    auto* readout = new LWText(QString(), lwSystemFont(size, QFont::Normal, LWFontDesign::Monospaced), color);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout->setFixedWidth(width);
    return readout;
}
