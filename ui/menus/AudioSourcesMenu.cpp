/*
 * Builds the audio-sources popover and keeps its check marks in step with the client's status. The
 * constructor lays out the header, the "All apps" button, a scrolling list of AudioSourceRow
 * widgets kept by pid through LWKeyedRows, and a count line; the client's statusChanged drives
 * refreshMarks. A click on "All apps" sends an empty list, and a click on a row sends the current
 * tapped set with that pid flipped. Nothing is marked locally: the marks wait for the next status.
 * Each non-spontaneous show pulls a fresh app list from m_source, which defaults to runningApps.
 */
#include "menus/AudioSourcesMenu.h"

#include "engine/ApiClient.h"
#include "engine/RunningAppList.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWScrollArea.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "kit/WrappingText.h"
#include "menus/AudioSourceRow.h"

#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>

namespace {
// Pixel cap on the scroll area's height; shorter lists take only their own height.
constexpr int kListMaxHeight = 260;

WrappingText* smallText(const QString& text, const QColor& color)
{
    return new WrappingText(text, lwSystemFont(9), color);
}
}  // namespace

AudioSourcesMenu::AudioSourcesMenu(ApiClient& client, QList<RunningApp> apps, QWidget* parent)
    : LWSurface(parent), m_api(client), m_source(&AudioSourcesMenu::runningApps)
{
    setFixedWidth(260);
    auto* menu = lwVStack(this, 8, QMargins(14, 14, 14, 14));

    menu->addWidget(new LWText(tr("Audio Sources"), lwSerif(), LW::textPrimary));
    menu->addWidget(smallText(tr("Choose which apps run through the System rack."), LW::textTertiary));

    auto* allLabel = new QWidget;
    auto* allRow = lwHStack(allLabel, 8, QMargins(8, 6, 8, 6));
    m_allAppsSymbol = new LWSymbol(QStringLiteral("speaker.wave.3.fill"), 11, LW::copperBright);
    m_allAppsSymbol->setObjectName(QStringLiteral("allAppsSymbol"));
    m_allAppsSymbol->setFixedWidth(20);
    allRow->addWidget(m_allAppsSymbol);
    allRow->addWidget(new LWText(tr("All apps"), lwSystemFont(11, QFont::Medium), LW::textPrimary));
    lwFlexibleSpace(allRow);
    m_allAppsCheck = new LWSymbol(QStringLiteral("checkmark"), 9, LW::copperBright);
    m_allAppsCheck->setObjectName(QStringLiteral("checkmark"));
    allRow->addWidget(m_allAppsCheck);
    allLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_allApps = new LWPlainButton(allLabel);
    m_allApps->setObjectName(QStringLiteral("allApps"));
    m_allApps->setAccessibleName(tr("All apps"));
    // The empty list is the engine's form for every app being processed, so this clears any
    // selection.
    connect(m_allApps, &QAbstractButton::clicked, this, [this] { send({}); });
    menu->addWidget(m_allApps);

    menu->addWidget(new MenuDivider(0.2));

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("sourcesList"));
    auto* listStack = lwVStack(m_list, 1);
    listStack->setAlignment(Qt::AlignTop);
    // Rows are keyed by pid, so the row of an app that stays running is reused and only refreshed
    // through setApp.
    m_rows = std::make_unique<LWKeyedRows<AudioSourceRow>>(listStack);
    m_scroll = lwScrollArea(m_list);
    m_scroll->setObjectName(QStringLiteral("sourcesScroll"));
    menu->addWidget(m_scroll);

    m_count = smallText(QString(), LW::copperBright);
    m_count->setObjectName(QStringLiteral("sourcesCount"));
    menu->addWidget(m_count);

    connect(&m_api, &ApiClient::statusChanged, this, &AudioSourcesMenu::refreshMarks);
    setApps(std::move(apps));
}

AudioSourcesMenu::~AudioSourcesMenu() = default;

QList<RunningApp> AudioSourcesMenu::runningApps()
{
    return RunningAppList::runningApps();
}

void AudioSourcesMenu::setAppSource(std::function<QList<RunningApp>()> source)
{
    m_source = std::move(source);
}

QSet<std::int64_t> AudioSourcesMenu::tapped() const
{
    QSet<std::int64_t> set;
    // A missing status and a status without tappedPids both give the empty set, which the menu
    // shows as "All apps" checked.
    if (const auto& status = m_api.status(); status && status->tappedPids)
        for (std::int64_t pid : *status->tappedPids)
            set.insert(pid);
    return set;
}

bool AudioSourcesMenu::allAppsMarked() const
{
    return !m_allAppsCheck->isHidden();
}

QList<AudioSourceRow*> AudioSourcesMenu::rows() const
{
    return m_rows->rows();
}

void AudioSourcesMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system and keep the current list; shows triggered by
    // the application refresh it. An empty m_source leaves the list unchanged.
    if (!event->spontaneous() && m_source)
        setApps(m_source());
}

void AudioSourcesMenu::setApps(QList<RunningApp> apps)
{
    m_apps = std::move(apps);
    m_rows->sync(
        m_apps, [](const RunningApp& app) { return QString::number(app.pid); },
        [this](const RunningApp& app) {
            auto* row = new AudioSourceRow(app);
            connect(row, &QAbstractButton::clicked, this, [this, row] { toggle(row->pid()); });
            return row;
        },
        [](AudioSourceRow* row, const RunningApp& app, int) { row->setApp(app); });
    // The list grows with its rows up to its maximum, then scrolls.
    m_list->adjustSize();
    // Example: a layout hint of 180 px fixes the area at 180; a hint of 400 fixes it at 260 and
    // the rest scrolls.
    m_scroll->setFixedHeight(std::min(m_list->layout()->sizeHint().height(), kListMaxHeight));
    // Marks are reapplied after every sync because newly made rows start with their check hidden.
    refreshMarks();
}

void AudioSourcesMenu::refreshMarks()
{
    const QSet<std::int64_t> set = tapped();
    m_allAppsSymbol->setColor(set.isEmpty() ? LW::copperBright : LW::textSecondary);
    m_allAppsCheck->setVisible(set.isEmpty());
    for (AudioSourceRow* row : rows())
        row->setMarked(set.contains(row->pid()));
    m_count->setVisible(!set.isEmpty());
    // For instance, a set of 2 pids reads "2 app(s) selected."; with an empty set the line is
    // hidden.
    m_count->setText(tr("%1 app(s) selected. Others are not processed.").arg(set.size()));
}

void AudioSourcesMenu::toggle(std::int64_t pid)
{
    QSet<std::int64_t> set = tapped();
    // remove reports whether the pid was present, so one call both tests and removes; an absent
    // pid is added instead. Removing the last pid sends an empty list, which means all apps.
    if (!set.remove(pid))
        set.insert(pid);
    send(QList<std::int64_t>(set.begin(), set.end()));
}

QCoro::Task<> AudioSourcesMenu::send(QList<std::int64_t> pids)
{
    // The marks follow this request only when the client next emits statusChanged.
    co_await m_api.setTappedPIDs(std::move(pids));
}
