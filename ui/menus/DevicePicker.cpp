#include "menus/DevicePicker.h"

#include "engine/DeviceLookup.h"
#include "kit/LW.h"
#include "kit/LWChoiceMenu.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/RoundedBox.h"

namespace {
constexpr int kCapsuleHeight = 26;
constexpr int kCaptionMaxWidth = 120;
constexpr int kMenuWidth = 200;

QString deviceTitle(const DeviceList::Device& device)
{
    return device.name.isEmpty() ? device.uid : device.name;
}

// The capsule: white at 0.05 behind a hairline drawn inside its edge.
QWidget* capsule()
{
    auto* box = new RoundedBox(LW::withOpacity(LW::textPrimary, 0.05), kCapsuleHeight / 2.0, LW::border);
    box->setFixedHeight(kCapsuleHeight);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}
}  // namespace

DevicePicker::DevicePicker(DeviceList devices, QString current, OnSelect onSelect, QWidget* parent)
    : LWPlainButton(capsule(), parent), m_devices(std::move(devices)), m_current(std::move(current)),
      m_onSelect(std::move(onSelect))
{
    auto* row = lwHStack(label(), 5, QMargins(9, 0, 9, 0));
    row->addWidget(new LWSymbol(QStringLiteral("speaker.fill"), 9, LW::textSecondary));
    m_caption = lwLabel(new LWText(QString(), QFont(), LW::textSecondary), 9, LW::textSecondary);
    m_caption->setObjectName(QStringLiteral("deviceCaption"));
    m_caption->setElideMode(Qt::ElideRight);
    m_caption->setMaximumWidth(kCaptionMaxWidth);
    row->addWidget(m_caption);
    row->addWidget(new LWSymbol(QStringLiteral("chevron.down"), 7, LW::textTertiary));
    setFixedHeight(kCapsuleHeight);
    m_menu = new LWChoiceMenu(this, Qt::BottomEdge, QStringLiteral("deviceMenu"), [this] { return choices(); },
                              {kMenuWidth, true});
    m_menu->setObjectName(QStringLiteral("deviceMenuPopover"));
    refreshCapsule();
}

void DevicePicker::setDevices(DeviceList devices)
{
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    refreshCapsule();
    m_menu->refresh();
}

void DevicePicker::setCurrent(QString current)
{
    if (current == m_current)
        return;
    m_current = std::move(current);
    refreshCapsule();
    m_menu->refresh();
}

QString DevicePicker::currentName() const
{
    return currentName(m_devices, m_current);
}

QString DevicePicker::currentName(const DeviceList& devices, const QString& current)
{
    const DeviceList::Device* device = current.isEmpty() ? nullptr : deviceWithUid(devices, current);
    return device ? deviceTitle(*device) : tr("System Default");
}

bool DevicePicker::isMenuShown() const
{
    return m_menu->isShown();
}

void DevicePicker::setMenuShown(bool shown)
{
    m_menu->setShown(shown);
}

void DevicePicker::refreshCapsule()
{
    m_caption->setText(currentName());
    updateGeometry();
}

QList<LWChoice> DevicePicker::choices() const
{
    const auto choose = [this](QString uid) {
        return [this, uid = std::move(uid)] {
            if (m_onSelect)
                m_onSelect(uid);
        };
    };
    QList<LWChoice> choices{{tr("System Default"), m_current.isEmpty(), choose(QString())}};
    for (const DeviceList::Device& device : m_devices.devices)
        choices.append({deviceTitle(device), device.uid == m_current, choose(device.uid)});
    return choices;
}
