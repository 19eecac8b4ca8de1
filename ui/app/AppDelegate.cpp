#include "app/AppDelegate.h"

#include "app/FloatingPanel.h"
#include "app/KeyMonitor.h"
#include "app/RenderRequest.h"
#include "app/ScreenshotRenderer.h"
#include "panel/MainTab.h"
#include "panel/NotificationCenter.h"

#include "engine/ApiClient.h"
#include "engine/CoroutineGuard.h"
#include "engine/RouteSettings.h"
#include "engine/RunningAppList.h"
#include "panel/MixerView.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SessionInstance.h"
#include "platform/SystemLog.h"

#include <QGuiApplication>

namespace {

const QString kPrefix = QStringLiteral("com.orvane.harmova.");

void log(const QString& text)
{
    SystemLog::write(QStringLiteral("[HarmovaUI] ") + text);
}

}  // namespace

AppDelegate::AppDelegate(DistributedNotificationCenter* center, QObject* parent) : QObject(parent), m_center(center)
{}

DistributedNotificationCenter& AppDelegate::center() const
{
    return m_center ? *m_center : DistributedNotificationCenter::defaultCenter();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    // No taskbar entry: the panel is a tool window and the program opens no
    // other window (see FloatingPanel); closing the panel never quits.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);

    if (const auto request = RenderRequest::parse(arguments)) {
        ScreenshotRenderer::run(request->outputDir, request->frames, request->fps);
        return;
    }

    // One panel per session: a later launch brings the running one forward
    // and ends before anything reaches the engine, so every request of the
    // engine is carried out once.
    m_instance = new SessionInstance(
        center().connection(), [this] { showPanel(); }, this);
    switch (m_instance->claim()) {
    case SessionInstance::Claim::first:
    case SessionInstance::Claim::noBus:  // said once below, with the requests
        break;
    case SessionInstance::Claim::shown:
        QCoreApplication::exit(0);
        return;
    case SessionInstance::Claim::unanswered:
        log(QStringLiteral("another panel runs but did not answer: ") + m_instance->errorText());
        QCoreApplication::exit(1);
        return;
    }

    registerObservers();

    m_keyMonitor = new KeyMonitor([this] { hidePanel(); }, this);
    m_keyMonitor->install();

    showPanel();
}

void AppDelegate::registerObservers()
{
    using Handler = void (AppDelegate::*)(const std::optional<QString>&);
    struct Observer {
        const char* member;
        Handler handler;
    };
    static constexpr Observer observers[] = {
        {"showUI", &AppDelegate::handleShowUI},
        {"hideUI", &AppDelegate::handleHideUI},
        {"toggleUI", &AppDelegate::handleToggleUI},
        {"showTab", &AppDelegate::handleShowTab},
        {"addAppEffect", &AppDelegate::handleAddAppEffect},
        {"quitUI", &AppDelegate::handleQuitUI},
    };
    if (!center().isConnected()) {
        // Said once: the panel still works, but the engine cannot reach it.
        log(QStringLiteral("not listening for the engine's requests: ") + center().errorText());
        return;
    }
    for (const Observer& observer : observers) {
        const Handler handler = observer.handler;
        const bool added =
            center().addObserver(kPrefix + QLatin1String(observer.member),
                                 [this, handler](const std::optional<QString>& object) { (this->*handler)(object); });
        if (!added)
            log(QStringLiteral("cannot listen for ") + kPrefix + QLatin1String(observer.member));
    }
}

void AppDelegate::showPanel()
{
    if (!m_window) {
        m_window = new FloatingPanel(new MixerView(std::nullopt));
        // The delegate is the observer's context: the observer ends with it.
        NotificationCenter::defaultCenter().addObserver(MainTab::changed, this,
                                                        [this](const QVariant& object) { mainTabChanged(object); });
    }
    m_window->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_window->raise();
    // Bring the program forward, whatever the user is working in.
    m_window->activateWindow();
}

void AppDelegate::togglePanel()
{
    if (!m_window || !m_window->isVisible()) {
        showPanel();
        return;
    }
    m_window->orderOut();
}

void AppDelegate::hidePanel()
{
    if (m_window)
        m_window->orderOut();
}

void AppDelegate::mainTabChanged(const QVariant& object)
{
    if (!m_window)
        return;
    if (object.metaType().id() != QMetaType::QString || !MainTab::fromRawValue(object.toString()))
        return;
    m_window->fitToTab();
}

void AppDelegate::handleShowUI(const std::optional<QString>&)
{
    log(QStringLiteral("showUI notification received"));
    showPanel();
}

void AppDelegate::handleHideUI(const std::optional<QString>&)
{
    log(QStringLiteral("hideUI notification received"));
    hidePanel();
}

void AppDelegate::handleToggleUI(const std::optional<QString>&)
{
    log(QStringLiteral("toggleUI notification received"));
    togglePanel();
}

void AppDelegate::handleShowTab(const std::optional<QString>& object)
{
    // Any string is passed on; the root view ignores one that names no tab.
    if (object)
        NotificationCenter::defaultCenter().post(MainTab::select, QVariant(*object));
}

void AppDelegate::handleAddAppEffect(const std::optional<QString>& object)
{
    if (!object)
        return;
    // Empty fields count: "a||b" is three fields.
    const QStringList fields = object->split(u'|');
    if (fields.size() != 3)
        return;
    addAppEffect(fields[0], fields[1], fields[2]);
}

void AppDelegate::handleQuitUI(const std::optional<QString>&)
{
    log(QStringLiteral("quitUI notification received"));
    QCoreApplication::quit();
}

QCoro::Task<> AppDelegate::addAppEffect(QString bundleId, QString pluginName, QString format)
{
    // The shared client lives as long as the process; the delegate may not.
    ApiClient& client = ApiClient::shared();
    co_await guard(this)(client.fetchAvailablePlugins());

    std::optional<RunningApp> app;
    const QList<RunningApp> running = RunningAppList::runningApps();
    for (const RunningApp& candidate : running) {
        if (candidate.bundleId == bundleId) {
            app = candidate;
            break;
        }
    }
    std::optional<AvailablePlugin> plugin;
    if (app) {
        for (const AvailablePlugin& candidate : client.availablePlugins()) {
            if (candidate.name == pluginName && candidate.format == format) {
                plugin = candidate;
                break;
            }
        }
    }
    if (!app || !plugin) {
        reply(QStringLiteral("no such app or plugin"));
        co_return;
    }

    // The route the engine already has for the app (attached or not) keeps its
    // output, volume and mute; a new one starts with the defaults.
    const RouteSettings route = routeSettingsFor(client.appRoutes(), app->bundleId);
    const std::optional<QString> message =
        co_await guard(this)(client.addAppEffect(*app, *plugin, route.outputUID, route.volume, route.muted));
    reply(message ? *message : QStringLiteral("added"));
}

void AppDelegate::reply(const QString& text)
{
    center().post(QString::fromLatin1(resultName), text);
}
