// One line of text in a given font and colour (the colour is the palette's
// WindowText, so lwLabel can restyle it like any label). It takes its natural
// width unless an elide mode is set; then it fits the width it gets and cuts
// the text at that side. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class LWText : public QWidget {
    Q_OBJECT
public:
    LWText(QString text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    QColor color() const;
    // Qt::ElideNone (default): natural width, never cut.
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn right now (cut when it does not fit).
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A numeric readout: the monospaced system font at `size` points, right-aligned
// in a fixed `width`, so the digits stay put as the value changes.
LWText* lwReadout(qreal size, const QColor& color, int width);
