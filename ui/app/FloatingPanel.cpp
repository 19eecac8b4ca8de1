#include "app/FloatingPanel.h"

#include "kit/LWPanelLook.h"

#include <QApplication>
#include <QCloseEvent>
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
      m_content(content)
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
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(firstGeometry(screen ? std::optional(screen->availableGeometry()) : std::nullopt));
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
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    const QScreen* onScreen = screen();
    setGeometry(fittedForTab(geometry(), onScreen ? std::optional(onScreen->availableGeometry()) : std::nullopt));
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

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no control took arrive here: the background.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (QWindow* window = windowHandle(); window && window->startSystemMove())
        return;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - *m_dragOffset);
    event->accept();
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::closeEvent(QCloseEvent* event)
{
    // The close button hides; nothing is destroyed.
    event->ignore();
    orderOut();
}
