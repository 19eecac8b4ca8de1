#include "kit/WrappingText.h"

#include <QEvent>

WrappingText::WrappingText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setColor(color);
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
    QLabel::setText(text);
    fitHeight();
}

QColor WrappingText::color() const
{
    return palette().color(QPalette::WindowText);
}

void WrappingText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fitHeight();
}

void WrappingText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void WrappingText::fitHeight()
{
    const int height = heightForWidth(width());
    if (height > 0 && height != minimumHeight())
        setFixedHeight(height);
}
