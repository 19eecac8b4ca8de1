// A two-bar level meter, 22 x 10 points, left channel first. Levels are drawn
// exactly as given on a 0..1 scale: no smoothing, no peak hold; a bar is never
// lower than a 1-point stub and turns red above 0.8. The rack cards and app
// rows feed it up to 30 times a second, so setLevels repaints this widget
// alone, and only when the picture changes. Main thread only.
#pragma once

#include <QWidget>

class LWMiniMeter : public QWidget {
    Q_OBJECT
public:
    LWMiniMeter(double left, double right, QWidget* parent = nullptr);
    void setLevels(double left, double right);
    double left() const { return m_left; }
    double right() const { return m_right; }

    // The colour of the surface the meter sits on. With one, the meter paints
    // it itself and is opaque, so its repaints leave the views beneath alone;
    // without, they show through its gaps and are repainted with it.
    void setBackdrop(const QColor& colour);

    // One bar's filled rectangle inside `bar`, and its colour.
    static QRectF barFill(const QRectF& bar, double level);
    static QColor barColor(double level);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF bar(int channel) const;
    bool drawsAlike(double level, double other, int channel) const;

    double m_left;
    double m_right;
    QColor m_backdrop;  // invalid: none, the meter is seen through
    QColor m_barBackground;
};
