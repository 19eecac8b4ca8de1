#include "menus/SettingsPrioritySection.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPanelLook.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"
#include "menus/SettingsPriorityRow.h"

#include <QMenu>
#include <QToolButton>

namespace {

// The shown name of a priority entry: the first device with that uid, else the uid.
QString entryName(const ApiClient& api, const QString& uid)
{
    if (const auto& devices = api.devices())
        for (const DeviceList::Device& device : devices->devices)
            if (device.uid == uid)
                return device.name;
    return uid;
}

// "Add", a text button that opens its menu at once.
QToolButton* addButton(const QString& text, QMenu*& menu)
{
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("priorityAdd"));
    add->setText(text);
    add->setFont(lwSystemFont(9));
    add->setAutoRaise(true);
    add->setPopupMode(QToolButton::InstantPopup);
    add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 0 2px; }"
                                      "QToolButton::menu-indicator { image: none; width: 0; }")
                           .arg(LW::copperBright.name()));
    menu = new QMenu(add);
    menu->setObjectName(QStringLiteral("priorityAddMenu"));
    lwStyleMenu(menu);
    add->setMenu(menu);
    return add;
}

}  // namespace

struct SettingsPriorityRows {
    explicit SettingsPriorityRows(QBoxLayout* layout) : rows(layout) {}
    LWKeyedRows<SettingsPriorityRow> rows;
};

SettingsPrioritySection::SettingsPrioritySection(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    auto* outputs = lwVStack(this, 6);
    auto* header = lwHStack(nullptr, 8);
    header->addWidget(new LWText(tr("Preferred outputs"), lwSystemFont(10, QFont::Medium), LW::textSecondary));
    lwFlexibleSpace(header);
    header->addWidget(addButton(tr("Add"), m_addMenu));
    connect(m_addMenu, &QMenu::aboutToShow, this, &SettingsPrioritySection::rebuildAddMenu);
    outputs->addLayout(header);
    outputs->addWidget(new WrappingText(tr("Apps on Priority use the first connected device here."), lwSystemFont(8),
                                        LW::textTertiary));
    auto* rows = lwVStack(nullptr, 4);
    outputs->addLayout(rows);
    m_rows = std::make_unique<SettingsPriorityRows>(rows);

    connect(&m_api, &ApiClient::outputPriorityChanged, this, &SettingsPrioritySection::rebuildRows);
    connect(&m_api, &ApiClient::devicesChanged, this, &SettingsPrioritySection::rebuildRows);
    connect(&m_api, &ApiClient::devicesChanged, this, &SettingsPrioritySection::rebuildAddMenu);
    connect(&m_api, &ApiClient::outputPriorityChanged, this, &SettingsPrioritySection::rebuildAddMenu);
    rebuildRows();
    rebuildAddMenu();
}

SettingsPrioritySection::~SettingsPrioritySection() = default;

std::optional<QList<QString>> SettingsPrioritySection::movedUp(QList<QString> list, int position)
{
    if (position <= 0 || position >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position - 1);
    return list;
}

std::optional<QList<QString>> SettingsPrioritySection::movedDown(QList<QString> list, int position)
{
    if (position < 0 || position + 1 >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position + 1);
    return list;
}

std::optional<QList<QString>> SettingsPrioritySection::removed(QList<QString> list, int position)
{
    if (position < 0 || position >= list.size())
        return std::nullopt;
    list.removeAt(position);
    return list;
}

void SettingsPrioritySection::rebuildRows()
{
    const QList<QString> uids = m_api.outputPriority();
    const int count = int(uids.size());
    m_rows->rows.sync(
        uids, [](const QString& uid) { return uid; },
        [this](const QString& uid) {
            auto* row = new SettingsPriorityRow(entryName(m_api, uid), 0, 1);
            connect(row, &SettingsPriorityRow::upPressed, this, &SettingsPrioritySection::moveUp);
            connect(row, &SettingsPriorityRow::downPressed, this, &SettingsPrioritySection::moveDown);
            connect(row, &SettingsPriorityRow::removePressed, this, &SettingsPrioritySection::remove);
            return row;
        },
        [this, count](SettingsPriorityRow* row, const QString& uid, int position) {
            row->setEntry(entryName(m_api, uid), position, count);
        });
}

void SettingsPrioritySection::rebuildAddMenu()
{
    // The client re-reads every second; an open menu keeps its items (and the
    // user's highlighted one) and is rebuilt the next time it opens.
    if (m_addMenu->isVisible())
        return;
    m_addMenu->clear();
    const auto& devices = m_api.devices();
    if (!devices)
        return;
    const QList<QString>& priority = m_api.outputPriority();
    for (const DeviceList::Device& device : devices->devices) {
        if (priority.contains(device.uid))
            continue;
        // Device names are literal: an ampersand is not a mnemonic mark.
        QAction* action = m_addMenu->addAction(QString(device.name).replace(QLatin1Char('&'), QLatin1String("&&")));
        const QString uid = device.uid;
        connect(action, &QAction::triggered, this, [this, uid] {
            QList<QString> uids = m_api.outputPriority();
            uids.append(uid);
            sendPriority(uids);
        });
    }
}

void SettingsPrioritySection::moveUp(int position)
{
    if (auto uids = movedUp(m_api.outputPriority(), position))
        sendPriority(*uids);
}

void SettingsPrioritySection::moveDown(int position)
{
    if (auto uids = movedDown(m_api.outputPriority(), position))
        sendPriority(*uids);
}

void SettingsPrioritySection::remove(int position)
{
    if (auto uids = removed(m_api.outputPriority(), position))
        sendPriority(*uids);
}

QCoro::Task<> SettingsPrioritySection::sendPriority(QList<QString> uids)
{
    co_await m_api.setOutputPriority(std::move(uids));
}
