// The panel's keyboard, the same for the panel and every pop-up: Tab and
// Shift+Tab move through a window's controls in reading order (lines from
// top to bottom, each from left to right, a scroll area's read in its place
// as if scrolled to its start; each scrolled into view), and the
// focused control wears an LWFocusRing while the keyboard is in use: from a
// key press until the next mouse press, as GNOME and KDE apps show focus.
// The first Tab in a window whose focus no one chose (it came with the
// window) starts at its first control. One application-wide event filter,
// installed by the panel's look, so every window of the program, pop-ups
// included, tabs the same way. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class LWFocusRing;
class QWidget;

class LWKeyboard : public QObject {
    Q_OBJECT
public:
    // Installs the filter once; later calls do nothing.
    static void install();

    // The controls of `window` that Tab stops at, in reading order.
    static QList<QWidget*> readingOrder(QWidget* window);
    // Gives `control` the focus for `reason`, scrolled into view.
    static void focus(QWidget* control, Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LWKeyboard();
    bool moveFocus(bool forward);
    void showRing();

    bool m_keyboard = false;  // a key was pressed since the last mouse press
    QPointer<QWidget> m_chosen;  // the last control focused by the user, not by a window opening
    QPointer<LWFocusRing> m_ring;
};
