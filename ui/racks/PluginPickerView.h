// The searchable list of scanned plug-ins, 280 x 360: a search field over one
// of three states — scan progress while a scan runs, the (filtered) list with
// its count and "Rescan", or the empty view. It observes the client's
// availablePlugins, isScanning and scanStatus only, fetches the list when shown
// with none known, and reports a clicked plug-in through onSelect (closing is
// the caller's business). Keys: typing searches, in the list too; Down goes
// from the search field into the list and along it, Up from its first row
// back to the field; Enter chooses the list's current row, or from the field
// the one plug-in the search leaves. Down never chooses. Main thread only.
#pragma once

#include "engine/EngineRecords.h"

#include <QWidget>

#include <functional>

class ApiClient;
class LWText;
class PluginListModel;
class PluginScanView;
class QLineEdit;
class QListView;
class QModelIndex;

class PluginPickerView : public QWidget {
    Q_OBJECT
public:
    PluginPickerView(ApiClient& client, std::function<void(const AvailablePlugin&)> onSelect,
                     QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSearchRow();
    QWidget* makeListView();
    QWidget* makeEmptyView();
    void showContent();
    void showPlugins();
    void choose(const QModelIndex& index);
    void rescan();

    ApiClient& m_client;
    std::function<void(const AvailablePlugin&)> m_onSelect;
    PluginListModel* m_model;
    PluginScanView* m_scanningView = nullptr;
    QWidget* m_listView = nullptr;
    QWidget* m_emptyView = nullptr;
    LWText* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
};
