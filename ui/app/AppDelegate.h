// The program's top: on launch it either hands over to the screenshot
// renderer, or shows the panel of the session's running instance and ends,
// or listens for the engine's six requests on the session bus,
// watches the keys that hide the panel, and shows the panel. It owns the one
// panel (created on first show, kept for the process's life), keeps its width
// in step with tab changes, and carries out the engine's add-effect requests,
// answering each with a result notification.
// Main thread only.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class DistributedNotificationCenter;
class FloatingPanel;
class KeyMonitor;
class SessionInstance;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // center: where the requests come from and the results go (the session
    // bus's default centre when null, connected only in the normal start).
    explicit AppDelegate(DistributedNotificationCenter* center = nullptr, QObject* parent = nullptr);
    ~AppDelegate() override;

    // arguments: the whole command line, the program path included.
    void applicationDidFinishLaunching(const QStringList& arguments);

    void showPanel();
    void togglePanel();

    // The handlers of the engine's requests (object: the notification's string, if any).
    void handleShowUI(const std::optional<QString>& object);
    void handleHideUI(const std::optional<QString>& object);
    void handleToggleUI(const std::optional<QString>& object);
    void handleShowTab(const std::optional<QString>& object);
    void handleAddAppEffect(const std::optional<QString>& object);
    void handleQuitUI(const std::optional<QString>& object);

    // The panel; null until the first showPanel.
    FloatingPanel* window() const { return m_window; }

    static constexpr const char* resultName = "com.orvane.harmova.addAppEffectResult";

private:
    void registerObservers();
    void hidePanel();
    void mainTabChanged(const QVariant& object);
    QCoro::Task<> addAppEffect(QString bundleId, QString pluginName, QString format);
    void reply(const QString& text);
    DistributedNotificationCenter& center() const;

    DistributedNotificationCenter* m_center;
    FloatingPanel* m_window = nullptr;  // never released
    KeyMonitor* m_keyMonitor = nullptr;
    SessionInstance* m_instance = nullptr;
};
