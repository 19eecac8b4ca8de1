// The audio-sources popover: which running applications feed the System rack.
// The engine holds the choice as a set of process ids (empty: every app);
// the menu shows that set as check marks, "All apps" clears it and an app row
// toggles its own pid. Every change is sent whole and then re-read; the menu
// shows only what the client last read. The application list is taken afresh
// each time the menu is shown. Main thread only.
#pragma once

#include "engine/RunningApp.h"

#include "kit/LWSurface.h"
#include <QCoroTask>
#include <QSet>

#include <QWidget>

#include <functional>
#include <memory>

class ApiClient;
class AudioSourceRow;
class LWPlainButton;
class LWSymbol;
class WrappingText;
class QScrollArea;
class QVBoxLayout;
template<class Row> class LWKeyedRows;

class AudioSourcesMenu : public LWSurface {
    Q_OBJECT
public:
    AudioSourcesMenu(ApiClient& client, QList<RunningApp> apps, QWidget* parent = nullptr);
    ~AudioSourcesMenu() override;

    // The applications the user can route (every view's list).
    static QList<RunningApp> runningApps();

    // Where the list comes from each time the menu is shown (runningApps by default).
    void setAppSource(std::function<QList<RunningApp>()> source);

    const QList<RunningApp>& apps() const { return m_apps; }
    // The engine's tapped process ids, each once; empty without a status.
    QSet<std::int64_t> tapped() const;

    bool allAppsMarked() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<AudioSourceRow*> rows() const;
    void setApps(QList<RunningApp> apps);
    void refreshMarks();
    void toggle(std::int64_t pid);
    QCoro::Task<> send(QList<std::int64_t> pids);

    ApiClient& m_api;
    QList<RunningApp> m_apps;
    std::function<QList<RunningApp>()> m_source;
    LWPlainButton* m_allApps = nullptr;
    LWSymbol* m_allAppsSymbol = nullptr;
    LWSymbol* m_allAppsCheck = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    std::unique_ptr<LWKeyedRows<AudioSourceRow>> m_rows;
    WrappingText* m_count = nullptr;
};
