// Text that wraps onto as many lines as it needs at the width it is given and
// is exactly as tall as those lines (a plain wrapping label is often given
// spare height by the layout). Literal text, never rich text. Main thread only.
#pragma once

#include <QLabel>

class WrappingText : public QLabel {
    Q_OBJECT
public:
    WrappingText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const;
    // Replaces the text and refits the height.
    void setText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
};
