// A pop-up that hangs from a control: shows `content` in a frameless pop-up
// next to `anchor`'s bounds, its arrow on the named edge of the anchor
// (Qt::BottomEdge: below the control, arrow pointing up at it). It stays
// whole within the screen (or the panel where the screen is unknown: see
// LWPopoverPlacement): with no room on that edge it opens on the opposite
// one; with room on neither it moves onto the control, whole, and only where
// it is longer than the screen is it shortened, its content scrolling.
// A click outside or Escape closes it; so does close() from the owner.
// Closing always calls `onClosed` once and then deletes the pop-up with its
// content. Owners keep their "shown" flag through LWPopoverBinding.
// The keyboard follows the pop-up: it opens with the focus on the control the
// content chose while it was shown (a list's current row), else on its first
// control in reading order (a search field), and closing gives the focus back
// to the control it hangs from.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class LWPopover : public QWidget {
    Q_OBJECT
public:
    static LWPopover* show(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed);

    QWidget* content() const { return m_content; }
    QWidget* anchor() const { return m_anchor; }
    // Closing leaves the focus where it is: the control is going away.
    void forgetAnchor() { m_anchor = nullptr; }
    static constexpr int kArrowHeight = 7;
    static constexpr int kArrowWidth = 14;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LWPopover(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed);
    void place();
    void setEdge(Qt::Edge edge);
    void fitToContent();
    void scrollContent();
    void reportClosed();
    void takeFocus();

    QWidget* m_content;
    QPointer<QWidget> m_anchor;
    Qt::Edge m_preferredEdge;
    Qt::Edge m_edge;
    QWidget* m_scroll = nullptr;  // set once the content had to scroll
    bool m_placing = false;
    QSize m_placedFor;  // the natural size the last placement was made for
    std::function<void()> m_onClosed;
    qreal m_arrowAt = 0;  // along the arrow's side, in this widget's coordinates
};
