/*
 * Shows the whole text as a word-wrapping plain-text QLabel, or cuts it to a maximum number of
 * lines with an elided last line. The full text stays in m_text, and QLabel holds only what is
 * shown. showText rebuilds the shown text for the current contents width and then fitHeight pins
 * the height to heightForWidth. Resizes re-wrap only when a line limit is set and the width
 * changed; otherwise they just refit the height.
 */
#include "kit/WrappingText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

WrappingText::WrappingText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setColor(color);
    // The vertical policy is Fixed because fitHeight sets the height itself.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void WrappingText::setColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void WrappingText::setText(const QString& text)
{
    m_text = text;
    showText();
}

void WrappingText::setMaximumLines(int lines)
{
    // Negative values count as 0, meaning no line limit.
    m_maximumLines = std::max(0, lines);
    showText();
}

namespace {
// `text` wrapped at `width` onto at most `lines` lines, the last one cut with
// "…" when the text goes on.
QString wrappedWithin(const QString& text, const QFont& font, int width, int lines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    // The loop stops after lines + 1 lines, which is enough to know whether the text goes past the
    // limit.
    for (QTextLine line = layout.createLine(); line.isValid() && starts.size() <= lines; line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    if (starts.size() <= lines)
        return text;
    const int lastStart = starts[lines - 1];
    const QString kept = text.left(lastStart).trimmed();
    const QString last = QFontMetrics(font).elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    // With a one-line limit nothing comes before the last line, so no line break is added.
    return kept.isEmpty() ? last : kept + QLatin1Char('\n') + last;
}
}  // namespace

void WrappingText::showText()
{
    const int width = contentsRect().width();
    // The width is recorded so resizeEvent can tell when a re-wrap is needed.
    m_shownForWidth = width;
    // Without a limit, or before the label has any width, the full text is shown and QLabel's own
    // word wrap does the work.
    QLabel::setText(m_maximumLines > 0 && width > 0 ? wrappedWithin(m_text, font(), width, m_maximumLines) : m_text);
    fitHeight();
}

QColor WrappingText::color() const
{
    return palette().color(QPalette::WindowText);
}

void WrappingText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_maximumLines > 0 && contentsRect().width() != m_shownForWidth)
        showText();
    else
        fitHeight();
}

void WrappingText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showText();
}

void WrappingText::fitHeight()
{
    // A zero height, or one equal to the current minimum, is not applied again.
    const int height = heightForWidth(width());
    if (height > 0 && height != minimumHeight())
        setFixedHeight(height);
}
