// The panel's one horizontal slider, tinted copper: a thin track, the part
// before the knob in the accent colour, a light round knob. Main thread only.
//
// One drag model for every view: a left press anywhere starts an edit
// (editBegan) and writes the value under the pointer (a press on the knob
// keeps it where it is), every move while pressed writes, and the release ends
// the edit (editEnded). Each write is reported by valueWritten, also when it
// does not change the value, so an edit always writes before it ends; a view
// that only wants changes listens to valueChanged. Keys move the slider
// unless setDragOnly(true); a key's release then ends an edit as well. The
// wheel never moves it.
#pragma once

#include <QSlider>

class LWSlider : public QSlider {
    Q_OBJECT
public:
    // `knob` is the knob's diameter in points.
    explicit LWSlider(int knob = 12, QWidget* parent = nullptr);

    // No focus and no keys: the value changes only inside a drag.
    void setDragOnly(bool dragOnly);

    // Where the knob is drawn, in the slider's coordinates.
    QRectF knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void editBegan();
    void valueWritten(int value);
    void editEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int valueAt(qreal x) const;
    qreal knobCentre() const;
    void write(int value);

    qreal m_knob;
    qreal m_grab = 0;
    bool m_dragOnly = false;
    bool m_keyEdit = false;
};
