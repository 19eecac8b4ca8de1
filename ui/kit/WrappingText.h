// Text that wraps onto as many lines as it needs at the width it is given and
// is exactly as tall as those lines (a plain wrapping label is often given
// spare height by the layout), or onto at most a set number of lines, the
// last one cut with "…". Literal text, never rich text. Main thread only.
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
    // The whole text, however much of it is shown.
    QString fullText() const { return m_text; }
    // At most this many lines (0: no limit).
    void setMaximumLines(int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showText();
    void fitHeight();

    QString m_text;
    int m_maximumLines = 0;
    int m_shownForWidth = -1;
};
