#include "panel/EffectsToolbar.h"

#include "panel/MonitorGainControl.h"
#include "kit/PopoverEdge.h"
#include "panel/ToolbarButton.h"
#include "panel/ToolbarToggle.h"
#include "engine/ApiClient.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/PresetsMenu.h"
#include "kit/LWPopover.h"
#include "kit/LWStacks.h"

namespace {
bool monitoring(const std::optional<EngineStatus>& status) { return status && status->monitorMic; }
bool recording(const std::optional<EngineStatus>& status) { return status && status->recording; }
bool hasMicrophone(const std::optional<EngineStatus>& status) { return status && status->hasMic; }
bool tapsSources(const std::optional<EngineStatus>& status)
{
    return status && status->tappedPids && !status->tappedPids->isEmpty();
}
}  // namespace

EffectsToolbar::EffectsToolbar(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    m_rowHost = new QWidget(this);
    m_row = lwHStack(m_rowHost, 13);
    const auto& status = m_api.status();

    m_monitor = new ToolbarToggle(QStringLiteral("mic.fill"), tr("Monitor"), monitoring(status),
                                  !hasMicrophone(status), [this] { toggleMonitor(); });
    m_record = new ToolbarButton(QStringLiteral("circle.fill"), tr("Record"), true, false,
                                 [this] { toggleRecording(); });
    m_retro = new ToolbarButton(QStringLiteral("clock.arrow.circlepath"), tr("Retro"), false, false,
                                [this] { dumpRetrospective(); });
    m_presets = new ToolbarButton(QStringLiteral("square.stack.3d.up.fill"), tr("Presets"), false, false,
                                  [this] { setShowPresets(!m_showPresets); });
    m_sources = new ToolbarButton(QStringLiteral("square.grid.2x2.fill"), tr("Sources"), false, false,
                                  [this] { setShowSources(!m_showSources); });

    m_monitor->setObjectName(QStringLiteral("monitor"));
    m_record->setObjectName(QStringLiteral("record"));
    m_retro->setObjectName(QStringLiteral("retro"));
    m_presets->setObjectName(QStringLiteral("presets"));
    m_sources->setObjectName(QStringLiteral("sources"));

    for (QWidget* item : {static_cast<QWidget*>(m_monitor), static_cast<QWidget*>(m_record),
                          static_cast<QWidget*>(m_retro), static_cast<QWidget*>(m_presets),
                          static_cast<QWidget*>(m_sources)})
        m_row->addWidget(item, 0, Qt::AlignVCenter);
    lwFlexibleSpace(m_row, 0);

    connect(&m_api, &ApiClient::statusChanged, this, &EffectsToolbar::refresh);
    refresh();
}

EffectsToolbar::~EffectsToolbar()
{
    // The pop-ups are top-level windows: close them with the row. The flags go
    // first, so their closing reports find nothing left to update.
    m_showPresets = false;
    m_showSources = false;
    if (m_presetsPopover)
        m_presetsPopover->close();
    if (m_sourcesPopover)
        m_sourcesPopover->close();
}

void EffectsToolbar::refresh()
{
    const auto& status = m_api.status();
    m_monitor->setOn(monitoring(status));
    m_monitor->setDisabled(!hasMicrophone(status));

    // The gain control lives only while monitoring; a new one starts afresh.
    if (monitoring(status)) {
        if (!m_gain) {
            m_gain = new MonitorGainControl(status->monitorGainDb, [this](double db) { sendMonitorGain(db); });
            m_gain->setObjectName(QStringLiteral("monitorGain"));
            m_row->insertWidget(m_row->indexOf(m_monitor) + 1, m_gain, 0, Qt::AlignVCenter);
        } else {
            m_gain->setValue(status->monitorGainDb);
        }
    } else if (m_gain) {
        delete std::exchange(m_gain, nullptr);
    }

    const bool isRecording = recording(status);
    m_record->setSymbol(isRecording ? QStringLiteral("stop.fill") : QStringLiteral("circle.fill"));
    m_record->setLabel(isRecording ? tr("Stop") : tr("Record"));
    m_record->setActive(isRecording);

    m_presets->setActive(m_showPresets);
    m_sources->setActive(tapsSources(status) || m_showSources);
    placeRow();
}

QSize EffectsToolbar::sizeHint() const
{
    return m_rowHost->sizeHint();
}

QSize EffectsToolbar::minimumSizeHint() const
{
    return {0, m_rowHost->sizeHint().height()};
}

void EffectsToolbar::resizeEvent(QResizeEvent*)
{
    placeRow();
}

void EffectsToolbar::placeRow()
{
    // Every item keeps its natural width, the gain slider its 90 points: when
    // the panel is narrower than the row (monitoring at the standard width),
    // the row runs past the right edge and is cut there, rather than squeezing
    // the slider or widening the panel beyond its minimum.
    updateGeometry();
    const QSize natural = m_rowHost->sizeHint();
    m_rowHost->setGeometry(0, 0, std::max(width(), natural.width()), std::max(height(), natural.height()));
}

void EffectsToolbar::setShowPresets(bool show)
{
    if (show == m_showPresets)
        return;
    m_showPresets = show;
    if (show) {
        QPointer<EffectsToolbar> self(this);
        auto* menu = new PresetsMenu(m_api, [self](bool presented) {
            if (self)
                self->setShowPresets(presented);
        });
        m_presetsPopover = LWPopover::show(menu, m_presets, popoverEdgeAboveOrBelow(m_presets, menu), [self] {
            if (self)
                self->setShowPresets(false);
        });
        // The press that closes the pop-up from outside is not replayed to the
        // button under it, so pressing Presets again closes instead of reopening.
        m_presetsPopover->setObjectName(QStringLiteral("presetsPopover"));
        m_presetsPopover->setAttribute(Qt::WA_NoMouseReplay);
    } else if (m_presetsPopover) {
        m_presetsPopover->close();
    }
    refresh();
}

void EffectsToolbar::setShowSources(bool show)
{
    if (show == m_showSources)
        return;
    m_showSources = show;
    if (show) {
        QPointer<EffectsToolbar> self(this);
        auto* menu = new AudioSourcesMenu(m_api, {});
        m_sourcesPopover = LWPopover::show(menu, m_sources, popoverEdgeAboveOrBelow(m_sources, menu), [self] {
            if (self)
                self->setShowSources(false);
        });
        m_sourcesPopover->setObjectName(QStringLiteral("sourcesPopover"));
        m_sourcesPopover->setAttribute(Qt::WA_NoMouseReplay);
    } else if (m_sourcesPopover) {
        m_sourcesPopover->close();
    }
    refresh();
}

QCoro::Task<> EffectsToolbar::toggleMonitor()
{
    // Decided from the status as it is now, not as the row was drawn.
    const auto& status = m_api.status();
    const bool on = status ? !status->monitorMic : true;
    co_await m_api.setMonitor(on);
}

QCoro::Task<> EffectsToolbar::sendMonitorGain(double db)
{
    co_await m_api.setMonitorGain(db);
}

QCoro::Task<> EffectsToolbar::toggleRecording()
{
    if (recording(m_api.status()))
        co_await m_api.stopRecording();
    else
        co_await m_api.startRecording();
}

QCoro::Task<> EffectsToolbar::dumpRetrospective()
{
    co_await m_api.dumpRetrospective();
}
