#include "app/FloatingPanel.h"

#include "kit/LWPanelLook.h"
#include "panel/MixerView.h"
#include "platform/DesktopIdentity.h"
#include "platform/WindowManagerWatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

FloatingPanel::FloatingPanel(QWidget* content)
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint),
      m_content(content), m_contentMinimumHeight(content->minimumHeight())
{
    setWindowTitle(QStringLiteral("Harmova"));
    // Closing only hides: the panel and its root view live as long as the process.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);

    lwUsePanelLook(this);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's own limits, not the content's, bound the panel.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_content);

    resize(kContentSize);
    setMaximumSize(kMaximumSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> area = screen ? std::optional(screen->availableGeometry()) : std::nullopt;
    applyMinimumSize(area);
    setGeometry(fittedToArea(firstGeometry(area), {}, area));
}

QRect FloatingPanel::firstGeometry(std::optional<QRect> availableArea)
{
    const QRect area = availableArea.value_or(kFallbackArea);
    // Centre on the exact middle, as a real number, then cut to whole points.
    const double midX = area.x() + area.width() / 2.0;
    const double midY = area.y() + area.height() / 2.0;
    return QRect(int(midX - kContentSize.width() / 2.0), int(midY - kContentSize.height() / 2.0), kContentSize.width(),
                 kContentSize.height());
}

QRect FloatingPanel::fittedToArea(const QRect& geometry, const QMargins& frame, std::optional<QRect> availableArea)
{
    if (!availableArea)
        return geometry;
    // The room inside the area once the frame is around the content.
    const QRect room = availableArea->marginsRemoved(frame);
    const int width = std::clamp(geometry.width(), 1, std::max(1, room.width()));
    const int height = std::clamp(geometry.height(), 1, std::max(1, room.height()));
    // Right and bottom first, so that where nothing fits the left and top
    // edges (the title bar) win.
    const int x = std::max(room.left(), std::min(geometry.x(), room.left() + room.width() - width));
    const int y = std::max(room.top(), std::min(geometry.y(), room.top() + room.height() - height));
    return QRect(x, y, width, height);
}

QMargins FloatingPanel::frame() const
{
    // The window's own answer: the widget learns of a frame only when the
    // window moves, and a manager may frame it without moving it.
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

std::optional<QRect> FloatingPanel::availableArea() const
{
    const QScreen* onScreen = screen();
    return onScreen ? std::optional(onScreen->availableGeometry()) : std::nullopt;
}

void FloatingPanel::applyMinimumSize(std::optional<QRect> area)
{
    // On a screen shorter than the panel's minimum the minimum gives way, for
    // the window and for the view it holds; the view's content scrolls.
    int room = MixerView::kMinimumSize.height();
    if (area)
        room = std::min(room, area->marginsRemoved(m_fittedFrame).height());
    setMinimumSize(MixerView::kMinimumSize.width(), std::max(room, 0));
    m_content->setMinimumHeight(std::min(m_contentMinimumHeight, std::max(room, 0)));
}

void FloatingPanel::fitToScreen()
{
    m_fittedFrame = frame();
    const std::optional<QRect> area = availableArea();
    applyMinimumSize(area);
    const QRect fitted = fittedToArea(geometry(), m_fittedFrame, area);
    if (fitted != geometry())
        setGeometry(fitted);
    // Where the manager refused a resize (see refitWhenReframed) the window
    // is not what the panel believes, and the panel moved alone would keep the
    // refused size: the window itself is asked.
    if (QWindow* window = windowHandle(); window && isVisible() && window->geometry() != fitted)
        window->setGeometry(fitted);
}

QRect FloatingPanel::fittedForTab(const QRect& geometry, std::optional<QRect> availableArea)
{
    const int width = kContentSize.width();
    int x = geometry.x();
    if (availableArea) {
        const int left = availableArea->x();
        const int right = availableArea->x() + availableArea->width();
        if (x + width > right)
            x = std::max(left, right - width);
    }
    return QRect(x, geometry.y(), width, geometry.height());
}

void FloatingPanel::fitToTab()
{
    const std::optional<QRect> area = availableArea();
    applyMinimumSize(area);
    setMaximumSize(kMaximumSize);
    setGeometry(fittedForTab(geometry(), area));
}

void FloatingPanel::orderOut()
{
    // A pop-up of the panel goes with it. Bounded: a pop-up that refuses to
    // close must not keep us here.
    for (int i = 0; i < 16; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    hide();
}

void FloatingPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window exists and is not mapped yet: its class is read when it is.
    DesktopIdentity::nameWindow(windowHandle());
    fitToScreen();
    // A window manager frames the panel before it is first exposed.
    if (QWindow* window = windowHandle(); window && !m_watchesExposure) {
        window->installEventFilter(this);
        m_watchesExposure = true;
        // Some of the manager's answers reach the panel as no event at all.
        connect(new WindowManagerWatch(window, this), &WindowManagerWatch::answered, this,
                &FloatingPanel::refitWhenReframed);
    }
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle())
        refitWhenReframed();
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    refitWhenReframed();
}

void FloatingPanel::refitWhenReframed()
{
    // A window manager frames the panel after it is shown, and may put the
    // frame where it does not fit; the user's own moves leave the frame as it
    // is and are never undone.
    if (!isVisible())
        return;
    if (frame() != m_fittedFrame) {
        m_askedAgain = 0;
        fitToScreen();
        return;
    }
    // A manager that frames the panel while a resize is on its way may answer
    // with the window's old size, for which Qt sends no resize: the panel
    // would take itself for the size it asked for. Fitted and asked again, a
    // few times at most, so that a manager that insists is not argued with
    // for ever.
    const QWindow* window = windowHandle();
    if (window && window->geometry().size() != size() && m_askedAgain < kAsksAgain) {
        ++m_askedAgain;
        fitToScreen();
    }
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no control took arrive here: the background.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A Wayland compositor starts a move only while the press's button is
    // still down, and from where the press was: there it starts at once.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        if (QWindow* window = windowHandle(); window && window->startSystemMove())
            return;
    // Elsewhere no move yet: a press and release at the same instant (a
    // touchpad tap) must not start one, since an X11 window manager that takes
    // over the pointer after the release has come would move the panel until
    // the next click.
    const QPoint global = event->globalPosition().toPoint();
    m_press = Press{global, global - frameGeometry().topLeft()};
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        m_press.reset();
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint global = event->globalPosition().toPoint();
    if (!m_press->moving) {
        if ((global - m_press->global).manhattanLength() < QApplication::startDragDistance())
            return;
        m_press->moving = true;
        // Caught up with the pointer first: the window manager moves the
        // panel from where it is, with the pointer from where it is now
        // (which may be past this event's position).
        move(QCursor::pos() - m_press->offset);
        // The button is still down: the window manager's move ends with its release.
        if (QWindow* window = windowHandle(); window && window->startSystemMove()) {
            m_press.reset();
            return;
        }
    }
    move(global - m_press->offset);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    m_press.reset();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::closeEvent(QCloseEvent* event)
{
    // The close button hides; nothing is destroyed.
    event->ignore();
    orderOut();
}
