// The panel's one horizontal slider, tinted copper: a thin track, the part
// before the knob in the accent colour, a light round knob. Main thread only.
//
// One drag model for every view: a left press anywhere starts an edit
// (editBegan) and writes the value under the pointer (a press on the knob
// keeps it where it is), every move while pressed writes, and the release ends
// the edit (editEnded). Each write is reported by valueWritten, also when it
// does not change the value, so an edit always writes before it ends; a view
// that only wants changes listens to valueChanged. Keys edit the same way:
// an arrow moves the knob by the single step, Page Up/Down by ten steps (or
// the page step where the owner set a longer one), Home/End
// to the ends; the press begins an edit and writes, the key's release ends
// it, so a view that sends on release sends once per key stroke (or per held
// key). The wheel never moves it.
#pragma once

#include <QSlider>

class LWSlider : public QSlider {
    Q_OBJECT
public:
    // `knob` is the knob's diameter in points.
    explicit LWSlider(int knob = 12, QWidget* parent = nullptr);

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
    bool m_keyEdit = false;
};
