// The panel's window: one always-on-top tool window (no taskbar entry) that
// hosts the root view on black, kContentSize at first, between kMinimumSize
// and kMaximumSize. Dragging its background moves it; its close button only hides
// it, so the next show brings back the same view with its state.
// Main thread only.
#pragma once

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
    static constexpr QSize kMinimumSize{340, 480};
    static constexpr QSize kMaximumSize{440, 1200};
    // Where the panel goes when there is no screen at all.
    static constexpr QRect kFallbackArea{0, 0, 1440, 900};

    QWidget* content() const { return m_content; }

    // The first position: a kContentSize rectangle centred on the area (the
    // primary screen's available area, or kFallbackArea without a screen).
    static QRect firstGeometry(std::optional<QRect> availableArea);

    // After a tab change: back to kContentSize's width at the same x, y and height; if that
    // crosses the right edge of the available area, moved left just enough,
    // never past the area's left edge. Pure, for the panel and its tests.
    static QRect fittedForTab(const QRect& geometry, std::optional<QRect> availableArea);
    // Applies fittedForTab to the panel on its current screen.
    void fitToTab();

    // Hides the panel with every pop-up it has open; the panel stays alive.
    void orderOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content;
    // Set while a drag moves the window by hand (platforms without a
    // window-manager move): the press point relative to the window.
    std::optional<QPoint> m_dragOffset;
};
