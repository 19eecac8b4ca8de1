// The ring that shows which control has the keyboard: a copper outline just
// outside the control's edge (inside the window where the control meets the
// window's edge), on a layer of the control's window above all its other
// children, so no parent, scroll viewport or neighbour clips or covers it. In
// a list whose rows are not widgets it goes round the current row. It follows
// its control as it moves, resizes, scrolls or changes row, and leaves with
// it. One ring serves every window; screen readers are told of the focus
// itself, not of the ring. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class LWFocusRing : public QWidget {
    Q_OBJECT
public:
    LWFocusRing();

    // The control to go round; nullptr hides the ring.
    void setWidget(QWidget* control);
    QWidget* widget() const { return m_control; }

    // Where the ring goes round `control`, in its window's coordinates: the
    // control's rectangle, or its current row's in a list of item rows.
    static QRect target(const QWidget* control);

    static constexpr int kGap = 1;  // between the control and the ring
    static constexpr int kPen = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void watch();
    void unwatch();
    void placeSoon();
    void place();
    bool onTop() const;  // above every other child of its window

    QPointer<QWidget> m_control;
    QList<QPointer<QObject>> m_watched;
    QObject* m_viewport = nullptr;  // a list's, whose repaints may mean a new current row
    bool m_placeQueued = false;
    bool m_rewatch = false;
};
