// The settings menu's preferred-output section: the engine's ordered output
// priority as rows that move or remove an entry, and "Add" with the devices
// not yet in the list. It keeps no copy of the list: each press sends a new
// list built from the client's as it is at the press. Main thread only.
#pragma once

#include "kit/LWChoiceList.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class ApiClient;
class LWChoiceMenu;
class SettingsPriorityRow;
template<class Row> class LWKeyedRows;

class SettingsPrioritySection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPrioritySection(ApiClient& client, QWidget* parent = nullptr);
    ~SettingsPrioritySection() override;

    // The lists the controls send, from the list as it is at the press; none
    // when the press must send nothing.
    static std::optional<QList<QString>> movedUp(QList<QString> list, int position);
    static std::optional<QList<QString>> movedDown(QList<QString> list, int position);
    static std::optional<QList<QString>> removed(QList<QString> list, int position);

private:
    void rebuildRows();
    QList<LWChoice> addChoices();
    void moveUp(int position);
    void moveDown(int position);
    void remove(int position);
    QCoro::Task<> sendPriority(QList<QString> uids);

    ApiClient& m_api;
    LWChoiceMenu* m_addMenu = nullptr;
    std::unique_ptr<LWKeyedRows<SettingsPriorityRow>> m_rows;
};
