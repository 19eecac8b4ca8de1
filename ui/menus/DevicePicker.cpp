/*
 * Draws the output-device capsule and owns its drop-down list. The capsule shows a speaker, the
 * current device's caption and a chevron, all transparent to the mouse so the picker itself takes
 * presses; a left press followed by a release inside the capsule toggles the popover. The
 * popover's content is built by the LWPopoverBinding factory when it opens, and rebuildMenu
 * refills it whenever the devices or the current uid change while it is open. A chosen item passes
 * its uid to the caller's OnSelect and then closes the list; m_current changes only through
 * setCurrent, so the caption moves only when the caller reports the new device.
 */
#include "menus/DevicePicker.h"

#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWPopover.h"
#include "kit/LWPopoverBinding.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "menus/DeviceMenuItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kCapsuleHeight = 26;
constexpr int kCaptionMaxWidth = 120;

QString deviceTitle(const DeviceList::Device& device)
{
    // A device with an empty name is shown by its uid.
    return device.name.isEmpty() ? device.uid : device.name;
}
}  // namespace

DevicePicker::DevicePicker(DeviceList devices, QString current, OnSelect onSelect, QWidget* parent)
    : QWidget(parent), m_devices(std::move(devices)), m_current(std::move(current)), m_onSelect(std::move(onSelect))
{
    auto* row = lwHStack(this, 5, QMargins(9, 0, 9, 0));
    auto* speaker = new LWSymbol(QStringLiteral("speaker.fill"), 9, LW::textSecondary);
    speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(speaker);
    m_caption = lwLabel(new LWText(QString(), QFont(), LW::textSecondary), 9, LW::textSecondary);
    m_caption->setObjectName(QStringLiteral("deviceCaption"));
    m_caption->setElideMode(Qt::ElideRight);
    // Long names are elided at 120 px; refreshCapsule's updateGeometry lets the capsule shrink
    // again for shorter ones.
    m_caption->setMaximumWidth(kCaptionMaxWidth);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_caption);
    auto* chevron = new LWSymbol(QStringLiteral("chevron.down"), 7, LW::textTertiary);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    setFixedHeight(kCapsuleHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lwSetAccessibleRole(this, QAccessible::Button);
    // The list is built only when the popover opens; m_menu records it so rebuildMenu can refill
    // the open list in place.
    m_menuPopup = new LWPopoverBinding(this, Qt::BottomEdge, [this] {
        m_menu = new QWidget;
        m_menu->setObjectName(QStringLiteral("deviceMenu"));
        m_menu->setFixedWidth(200);
        lwVStack(m_menu, 0, QMargins(0, 4, 0, 4));
        rebuildMenu();
        return m_menu.data();
    });
    connect(m_menuPopup, &LWPopoverBinding::shownChanged, this, [this](bool shown) {
        // Forgetting the list on close makes rebuildMenu do nothing until the next open, when the
        // factory builds it anew.
        if (!shown)
            m_menu = nullptr;
        update();
    });
    refreshCapsule();
}

DevicePicker::~DevicePicker()
{
    // The binding closes an open list, silently.
    disconnect(m_menuPopup, nullptr, this, nullptr);
}

void DevicePicker::setDevices(DeviceList devices)
{
    // Equal values return early, so repeated reports from the engine neither reset the caption nor
    // rebuild an open list.
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    refreshCapsule();
    rebuildMenu();
}

void DevicePicker::setCurrent(QString current)
{
    if (current == m_current)
        return;
    m_current = std::move(current);
    refreshCapsule();
    rebuildMenu();
}

QString DevicePicker::currentName() const
{
    return currentName(m_devices, m_current);
}

QString DevicePicker::currentName(const DeviceList& devices, const QString& current)
{
    // An empty uid, or one that matches no listed device, falls back to "System Default".
    if (!current.isEmpty())
        for (const DeviceList::Device& device : devices.devices)
            if (device.uid == current)
                return deviceTitle(device);
    return tr("System Default");
}

bool DevicePicker::isMenuShown() const
{
    return m_menuPopup->isShown();
}

void DevicePicker::setMenuShown(bool shown)
{
    m_menuPopup->setShown(shown);
}

QSize DevicePicker::sizeHint() const
{
    // The height is always the capsule's; the width follows the row layout and so changes with the
    // caption.
    return {layout()->sizeHint().width(), kCapsuleHeight};
}

void DevicePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres so it is not clipped. A radius of
    // half the height gives fully round ends: 12.5 px for the 26 px capsule.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    p.fillPath(shape, LW::withOpacity(LW::textPrimary, 0.05));
    p.setPen(QPen(LW::border, 1));
    p.drawPath(shape);
}

void DevicePicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The press only arms the toggle; opening waits for a release inside the capsule, so dragging
    // off the capsule cancels it.
    m_pressOpened = true;
}

void DevicePicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // exchange clears the flag in the same step, so one press toggles the list at most once.
    if (std::exchange(m_pressOpened, false))
        m_menuPopup->toggle();
}

void DevicePicker::refreshCapsule()
{
    m_caption->setText(currentName());
    updateGeometry();
}

void DevicePicker::rebuildMenu()
{
    if (!m_menu || !isMenuShown())
        return;
    auto* stack = static_cast<QVBoxLayout*>(m_menu->layout());
    // Everything is taken out, dividers included, before the list is refilled from scratch.
    while (QLayoutItem* item = stack->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleted later: the item being clicked may be the one that asked for this.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Each entry is followed by a divider. The callback captures its uid by value, so the uid
    // stays valid after a later rebuild.
    auto add = [&](QString title, bool selected, QString uid) {
        auto* item = new DeviceMenuItem(
            std::move(title), selected, [this, uid] { choose(uid); }, m_menu);
        stack->addWidget(item);
        stack->addWidget(new MenuDivider(0.2, m_menu));
    };
    // "System Default" is marked when m_current is empty. With m_current "X", only the device
    // whose uid is "X" is marked, and no entry is marked if none matches.
    add(tr("System Default"), m_current.isEmpty(), QString());
    for (const DeviceList::Device& device : m_devices.devices)
        add(deviceTitle(device), device.uid == m_current, device.uid);
    // The popover is resized to fit the new number of entries.
    if (LWPopover* popover = m_menuPopup->popover())
        popover->adjustSize();
}

void DevicePicker::choose(const QString& uid)
{
    // The OnSelect call may delete this picker, so the QPointer is checked before the list is
    // closed.
    QPointer<DevicePicker> self(this);
    if (m_onSelect)
        m_onSelect(uid);
    if (self)
        setMenuShown(false);
}
