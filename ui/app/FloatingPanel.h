// The panel's window: one always-on-top tool window (no taskbar entry) that
// hosts the root view on black, kContentSize at first, between the root
// view's minimum size and kMaximumSize. It opens whole on the screen it is on,
// window frame included: on a screen shorter than the panel it is as tall as
// the screen allows (the minimum height gives way too) and the root view
// scrolls its content. Dragging its background moves it; its close button only
// hides it, so the next show brings back the same view with its state.
// Main thread only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QScreen;

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the content (the root view).
    explicit FloatingPanel(QWidget* content);

    static constexpr QSize kContentSize{360, 760};
    static constexpr QSize kMaximumSize{440, 1200};
    // Where the panel goes when there is no screen at all.
    static constexpr QRect kFallbackArea{0, 0, 1440, 900};

    QWidget* content() const { return m_content; }

    // The first position: a kContentSize rectangle centred on the area (the
    // primary screen's available area, or kFallbackArea without a screen).
    static QRect firstGeometry(std::optional<QRect> availableArea);

    // The panel's geometry (its content, without the frame) moved, and made
    // shorter and narrower where it must, so that the panel with the window
    // manager's frame around it lies inside the area; never above the area's
    // top, so the title bar stays reachable. Unchanged without an area. Pure.
    static QRect fittedToArea(const QRect& geometry, const QMargins& frame, std::optional<QRect> availableArea);
    // Applies fittedToArea on the panel's screen with the frame it has now,
    // and lowers the minimum height to what the screen holds.
    void fitToScreen();

    // After a tab change: back to kContentSize's width at the same x, y and height; if that
    // crosses the right edge of the available area, moved left just enough,
    // never past the area's left edge. Pure, for the panel and its tests.
    static QRect fittedForTab(const QRect& geometry, std::optional<QRect> availableArea);
    // Applies fittedForTab to the panel on its current screen.
    void fitToTab();

    // Hides the panel with every pop-up it has open; the panel stays alive.
    void orderOut();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMargins frame() const;
    std::optional<QRect> availableArea() const;
    void applyMinimumSize(std::optional<QRect> area);
    // After the window manager's answer (an exposure, a move, a configure, a
    // frame): fits the shown panel again when its frame is not the one the last
    // fit allowed for, and asks again for the size the manager did not give.
    void refitWhenReframed();

    QWidget* m_content;
    const int m_contentMinimumHeight;
    // The frame the last fit allowed for: a window manager that frames the
    // panel after it is shown calls for another fit.
    QMargins m_fittedFrame;
    // How often the geometry of the last fit was asked for again.
    static constexpr int kAsksAgain = 3;
    int m_askedAgain = 0;
    bool m_watchesExposure = false;
    // While the left button is down on the background: where it went down,
    // and whether the pointer has moved far enough since to be a move.
    struct Press {
        QPoint global;
        QPoint offset;  // from the frame's top-left corner
        bool moving = false;
    };
    std::optional<Press> m_press;
};
