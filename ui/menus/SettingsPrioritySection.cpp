/*
 * Shows the engine's output-priority uids as keyed rows and offers the devices not yet listed in
 * an Add menu. Both the rows and the menu's choices are refreshed whenever the client reports a
 * new priority list or new devices. Every press builds a whole new list from the client's current
 * one, through movedUp, movedDown, removed or an append, and sends it; the rows change only when
 * the engine's answer arrives as outputPriorityChanged.
 */
#include "menus/SettingsPrioritySection.h"

#include "engine/ApiClient.h"
#include "engine/DeviceLookup.h"
#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWChoiceMenu.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"
#include "menus/SettingsPriorityRow.h"

namespace {

// The shown name of a priority entry: the first device with that uid, else the uid.
QString entryName(const ApiClient& api, const QString& uid)
{
    // A uid with no matching device, such as one that is not connected, is still shown by its uid.
    const DeviceList::Device* device = deviceWithUid(api.devices(), uid);
    return device ? device->name : uid;
}

}  // namespace

SettingsPrioritySection::SettingsPrioritySection(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    auto* outputs = lwVStack(this, 6);
    auto* header = lwHStack(nullptr, 8);
    header->addWidget(new LWText(tr("Preferred outputs"), lwSystemFont(10, QFont::Medium), LW::textSecondary));
    lwFlexibleSpace(header);
    auto* add = new LWPlainButton(new LWText(tr("Add"), lwSystemFont(9), LW::copperBright));
    add->setObjectName(QStringLiteral("priorityAdd"));
    lwSetAccessibleRole(add, QAccessible::ButtonMenu);
    m_addMenu =
        new LWChoiceMenu(add, Qt::BottomEdge, QStringLiteral("priorityAddMenu"), [this] { return addChoices(); });
    m_addMenu->setObjectName(QStringLiteral("priorityAddPopover"));
    header->addWidget(add);
    outputs->addLayout(header);
    outputs->addWidget(new WrappingText(tr("Apps on Priority use the first connected device here."), lwSystemFont(8),
                                        LW::textTertiary));
    auto* rows = lwVStack(nullptr, 4);
    outputs->addLayout(rows);
    m_rows = std::make_unique<LWKeyedRows<SettingsPriorityRow>>(rows);

    connect(&m_api, &ApiClient::outputPriorityChanged, this, &SettingsPrioritySection::rebuildRows);
    connect(&m_api, &ApiClient::devicesChanged, this, &SettingsPrioritySection::rebuildRows);
    connect(&m_api, &ApiClient::devicesChanged, m_addMenu, &LWChoiceMenu::refresh);
    connect(&m_api, &ApiClient::outputPriorityChanged, m_addMenu, &LWChoiceMenu::refresh);
    // Draws the list the client already holds, before any change signal arrives.
    rebuildRows();
}

SettingsPrioritySection::~SettingsPrioritySection() = default;

std::optional<QList<QString>> SettingsPrioritySection::movedUp(QList<QString> list, int position)
{
    // Example: in [a, b, c], position 1 swaps with 0 to give [b, a, c]; position 0 or 3 returns
    // nothing, so a press from a row past the end of a shorter list sends nothing.
    if (position <= 0 || position >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position - 1);
    return list;
}

std::optional<QList<QString>> SettingsPrioritySection::movedDown(QList<QString> list, int position)
{
    // Example: in [a, b, c], position 1 gives [a, c, b]; position 2 has no successor and returns
    // nothing.
    if (position < 0 || position + 1 >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position + 1);
    return list;
}

std::optional<QList<QString>> SettingsPrioritySection::removed(QList<QString> list, int position)
{
    // Example: in [a, b, c], position 2 gives [a, b]; a negative position or one at or past the
    // size returns nothing.
    if (position < 0 || position >= list.size())
        return std::nullopt;
    list.removeAt(position);
    return list;
}

void SettingsPrioritySection::rebuildRows()
{
    const QList<QString> uids = m_api.outputPriority();
    const int count = int(uids.size());
    // Rows are keyed by uid, so a reordered entry keeps its row and only its name, position and
    // count are updated; count is taken once from this list so every row judges its last place
    // against the same length.
    m_rows->sync(
        uids, [](const QString& uid) { return uid; },
        [this](const QString& uid) {
            // Made with a placeholder position 0 of 1; the update callback below supplies the real
            // position and count.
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

QList<LWChoice> SettingsPrioritySection::addChoices()
{
    QList<LWChoice> choices;
    const auto& devices = m_api.devices();
    if (!devices)
        return choices;
    const QList<QString>& priority = m_api.outputPriority();
    for (const DeviceList::Device& device : devices->devices) {
        if (priority.contains(device.uid))
            continue;
        // Only the uid is kept in the choice; on click the list is read from the client again, so
        // the device is appended to the current list rather than to the one the menu was built
        // from.
        choices.append({device.name, false, [this, uid = device.uid] {
                            QList<QString> uids = m_api.outputPriority();
                            uids.append(uid);
                            sendPriority(uids);
                        }});
    }
    return choices;
}

void SettingsPrioritySection::moveUp(int position)
{
    // The list comes from the client at the press, so the row's position is applied to the newest
    // list.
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
    // No result is used here; the rows are redrawn only through outputPriorityChanged.
    co_await m_api.setOutputPriority(std::move(uids));
}
