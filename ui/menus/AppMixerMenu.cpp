/*
 * Builds the application mixer: a header with a mute-all toggle, a permission notice, a divider,
 * and either an empty-state text or a scrolling list of AppMixerRow rows that are synced to m_apps
 * by pid. While it is shown, a coroutine loop fetches the engine's routes and then, each pass,
 * reloads the application list from m_source and sends pid-0 saved routes again for applications
 * it can match by bundle id. A generation counter ties each loop to one showing: hiding or
 * destroying the menu increments it, and the loop stops at its next check. Hiding also restores
 * the apps and mute-all state given to the constructor.
 */
#include "menus/AppMixerMenu.h"

#include "engine/ApiClient.h"
#include "engine/CoroutineGuard.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWScrollArea.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "menus/AppMixerRow.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/MixerPermissionNotice.h"

#include <QCoroTimer>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

// m_apps starts as a copy of the constructor's list and m_initialApps keeps that list, so each
// hide can return to it.
AppMixerMenu::AppMixerMenu(ApiClient& client, QWidget* heading, QList<RunningApp> apps, bool allMuted, QWidget* parent)
    : LWSurface(parent), m_api(client), m_embedded(heading != nullptr), m_initialApps(apps),
      m_initialAllMuted(allMuted), m_apps(std::move(apps)), m_allMuted(allMuted),
      m_source(&AudioSourcesMenu::runningApps)
{
    // The embedded layout has less top inset and stretches. The standalone layout has a fixed
    // width of 330.
    const QMargins insets = m_embedded ? QMargins(15, 9, 15, 15) : QMargins(14, 14, 14, 14);
    auto* menu = lwVStack(this, 10, insets);
    if (m_embedded)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    else
        setFixedWidth(kStandaloneWidth);

    // Header.
    auto* header = lwHStack(nullptr, 8);
    auto* titles = lwVStack(nullptr, 2);
    // When a heading widget is supplied it replaces the serif "App Mixer" title.
    titles->addWidget(heading ? heading : new LWText(tr("App Mixer"), lwSerif(), LW::textPrimary));
    titles->addWidget(new LWText(tr("Ctrl+Alt+Up/Down adjusts the front app"), lwSystemFont(9), LW::textTertiary));
    header->addLayout(titles);
    lwFlexibleSpace(header);
    auto* muteLabel = new QWidget;
    auto* muteRow = lwHStack(muteLabel, 4);
    m_muteAllSymbol = new LWSymbol(QString(), 9, LW::copperBright);
    m_muteAllSymbol->setObjectName(QStringLiteral("muteAllSymbol"));
    m_muteAllText = new LWText(QString(), lwSystemFont(9, QFont::Medium), LW::copperBright);
    m_muteAllText->setObjectName(QStringLiteral("muteAllText"));
    muteRow->addWidget(m_muteAllSymbol);
    muteRow->addWidget(m_muteAllText);
    m_muteAll = new LWPlainButton(muteLabel);
    m_muteAll->setObjectName(QStringLiteral("muteAll"));
    m_muteAll->setToolTip(tr("Mute or unmute all routed apps with Ctrl+Alt+M"));
    // The label flips right away from the local value; the engine is then told the new state. A
    // change reported back later goes through clientMutedChanged.
    connect(m_muteAll, &QAbstractButton::clicked, this, [this] {
        m_allMuted = !m_allMuted;
        refreshMuteAll();
        m_api.setAllAppRoutesMuted(m_allMuted);
    });
    header->addWidget(m_muteAll);
    menu->addLayout(header);

    // Permission notice.
    m_notice = new MixerPermissionNotice;
    m_notice->setObjectName(QStringLiteral("permissionNotice"));
    // The notice's settings button asks the client to open the permissions.
    connect(m_notice->settingsButton(), &QAbstractButton::clicked, this, [this] { m_api.openPermissions(); });
    menu->addWidget(m_notice);

    menu->addWidget(new MenuDivider(0.2));

    // The rows, or the empty state.
    m_empty = new LWText(tr("No open apps found"), lwSystemFont(10), LW::textSecondary);
    m_empty->setObjectName(QStringLiteral("noApps"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_empty->setMinimumHeight(40);
    menu->addWidget(m_empty);

    m_list = new QWidget;
    auto* listStack = lwVStack(m_list, 6);
    listStack->setAlignment(Qt::AlignTop);
    // LWKeyedRows places its rows into the list's stack.
    m_rows = std::make_unique<LWKeyedRows<AppMixerRow>>(listStack);
    m_scroll = lwScrollArea(m_list);
    m_scroll->setObjectName(QStringLiteral("mixerScroll"));
    // Embedded, the scroll area gets the stretch. Standalone, fitList sizes it instead.
    menu->addWidget(m_scroll, m_embedded ? 1 : 0);

    // The zero-stretch flexible space comes after the scroll area in the embedded layout.
    if (m_embedded)
        lwFlexibleSpace(menu, 0);

    connect(&m_api, &ApiClient::statusChanged, this, &AppMixerMenu::refreshNotice);
    connect(&m_api, &ApiClient::allAppRoutesMutedChanged, this, &AppMixerMenu::clientMutedChanged);
    // These run once here so the first display matches the client and the supplied list before any
    // signal arrives.
    refreshNotice();
    refreshMuteAll();
    setApps(m_apps);
}

// A destroyed menu must not leave a loop running that still thinks it is current.
AppMixerMenu::~AppMixerMenu()
{
    // A pass still under way notices the new generation and ends.
    ++m_generation;
}

void AppMixerMenu::setAppSource(std::function<QList<RunningApp>()> source)
{
    m_source = std::move(source);
}

void AppMixerMenu::setPassInterval(std::chrono::milliseconds interval)
{
    m_passInterval = interval;
}

void AppMixerMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, not from the widget becoming visible,
    // so they start nothing. m_running stops a second loop while one is running.
    if (event->spontaneous() || m_running)
        return;
    m_running = true;
    // The client's mute-all value at this moment is the baseline, not copied.
    m_seenClientMuted = m_api.allAppRoutesMuted();
    // The incremented generation becomes the new loop's own; any older loop sees a mismatch.
    reattachLoop(++m_generation);
}

void AppMixerMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_running)
        return;
    m_running = false;
    // The running loop sees the changed generation at its next check and ends.
    ++m_generation;
    // Leaving the screen ends this showing; the next one starts afresh.
    m_allMuted = m_initialAllMuted;
    refreshMuteAll();
    setApps(m_initialApps);
}

void AppMixerMenu::setApps(QList<RunningApp> apps)
{
    m_apps = std::move(apps);
    // Rows are keyed by pid as text, so an application relaunched under a new pid gets a new key.
    // Rows with an existing key are updated through setApp.
    m_rows->sync(
        m_apps, [](const RunningApp& app) { return QString::number(app.pid); },
        [this](const RunningApp& app) { return new AppMixerRow(m_api, app); },
        [](AppMixerRow* row, const RunningApp& app, int) { row->setApp(app); });
    // The empty text and the list are never shown together.
    m_empty->setVisible(m_apps.isEmpty());
    m_scroll->setVisible(!m_apps.isEmpty());
    fitList();
}

void AppMixerMenu::fitList()
{
    if (m_embedded)
        return;
    // Standalone: the list grows with its rows up to its maximum, then scrolls.
    m_scroll->setFixedHeight(std::min(m_list->layout()->sizeHint().height(), kListMaxHeight));
}

void AppMixerMenu::refreshNotice()
{
    const auto& status = m_api.status();
    // The notice shows while no status has arrived or the engine reports that it is not running.
    m_notice->setVisible(!status || !status->running);
}

void AppMixerMenu::refreshMuteAll()
{
    m_muteAllText->setText(m_allMuted ? tr("Unmute all") : tr("Mute all"));
    // The label and symbol name the action a click will take, not the current state.
    m_muteAllSymbol->setName(m_allMuted ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill"));
}

void AppMixerMenu::clientMutedChanged()
{
    // The client announces every read; only a real change, while on screen, is mirrored.
    const bool value = m_api.allAppRoutesMuted();
    // The first report after showing is compared with the baseline taken in showEvent, so an
    // unchanged value does not overwrite a local toggle.
    if (!m_running || value == m_seenClientMuted)
        return;
    m_seenClientMuted = value;
    m_allMuted = value;
    refreshMuteAll();
}

QCoro::Task<> AppMixerMenu::reattachLoop(std::uint64_t generation)
{
    // The first pass waits until the engine's routes have been fetched.
    co_await guard(this)(m_api.fetchAppRoutes());
    // The generation is checked once per pass. Awaits inside a pass do not stop it early.
    while (m_generation == generation) {
        setApps(m_source ? m_source() : QList<RunningApp>());
        // Both lists are copied, so a setApps or route change during an await below does not alter
        // what this pass walks.
        const QList<RunningApp> apps = m_apps;
        const QList<AppRouteInfo> routes = m_api.appRoutes();
        // A pass once begun goes through all its routes, even if the menu leaves
        // the screen meanwhile; a destroyed menu sends nothing more.
        for (const AppRouteInfo& saved : routes) {
            // Only saved routes not yet attached to a process (pid 0) are sent again.
            if (saved.pid != 0)
                continue;
            // The first running app with the same bundle id receives the route; a saved route with
            // no running match is skipped this pass.
            const auto app = std::find_if(apps.begin(), apps.end(),
                                          [&](const RunningApp& a) { return a.bundleId == saved.bundleId; });
            if (app == apps.end())
                continue;
            co_await guard(this)(m_api.setAppRoute(*app, saved.outputUID, saved.volume, saved.muted));
        }
        // The pause between passes is 2 seconds unless setPassInterval changed it.
        co_await guard(this)(QCoro::sleepFor(m_passInterval));
    }
}
