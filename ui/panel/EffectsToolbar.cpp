#include "panel/EffectsToolbar.h"

#include "engine/ApiClient.h"
#include "kit/LWPopover.h"
#include "kit/LWStacks.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/PresetsMenu.h"
#include "panel/MonitorGainControl.h"
#include "panel/ToolbarButton.h"
#include "panel/ToolbarToggle.h"

namespace {
constexpr int kSpacing = 13;
constexpr int kMinSpacing = 4;

bool monitoring(const std::optional<EngineStatus>& status)
{
    return status && status->monitorMic;
}
bool recording(const std::optional<EngineStatus>& status)
{
    return status && status->recording;
}
bool hasMicrophone(const std::optional<EngineStatus>& status)
{
    return status && status->hasMic;
}
bool tapsSources(const std::optional<EngineStatus>& status)
{
    return status && status->tappedPids && !status->tappedPids->isEmpty();
}
}  // namespace

EffectsToolbar::EffectsToolbar(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    m_rowHost = new QWidget(this);
    m_row = lwHStack(m_rowHost, kSpacing);
    const auto& status = m_api.status();

    m_monitor = new ToolbarToggle(QStringLiteral("mic.fill"), tr("Monitor"), monitoring(status), !hasMicrophone(status),
                                  [this] { toggleMonitor(); });
    m_record =
        new ToolbarButton(QStringLiteral("circle.fill"), tr("Record"), true, false, [this] { toggleRecording(); });
    m_retro = new ToolbarButton(QStringLiteral("clock.arrow.circlepath"), tr("Retro"), false, false,
                                [this] { dumpRetrospective(); });
    m_presets = new ToolbarButton(QStringLiteral("square.stack.3d.up.fill"), tr("Presets"), false, false,
                                  [this] { m_presetsPopup->toggle(); });
    m_sources = new ToolbarButton(QStringLiteral("square.grid.2x2.fill"), tr("Sources"), false, false,
                                  [this] { m_sourcesPopup->toggle(); });

    m_monitor->setObjectName(QStringLiteral("monitor"));
    m_record->setObjectName(QStringLiteral("record"));
    m_retro->setObjectName(QStringLiteral("retro"));
    m_presets->setObjectName(QStringLiteral("presets"));
    m_sources->setObjectName(QStringLiteral("sources"));

    for (QWidget* item :
         {static_cast<QWidget*>(m_monitor), static_cast<QWidget*>(m_record), static_cast<QWidget*>(m_retro),
          static_cast<QWidget*>(m_presets), static_cast<QWidget*>(m_sources)})
        m_row->addWidget(item, 0, Qt::AlignVCenter);
    lwFlexibleSpace(m_row, 0);

    // Both pop-ups hang above their buttons (below when there is no room).
    m_presetsPopup = new LWPopoverBinding(m_presets, Qt::TopEdge, [this] {
        QPointer<EffectsToolbar> self(this);
        return new PresetsMenu(m_api, [self](bool presented) {
            if (self)
                self->setShowPresets(presented);
        });
    });
    m_sourcesPopup = new LWPopoverBinding(m_sources, Qt::TopEdge, [this] { return new AudioSourcesMenu(m_api, {}); });
    m_presetsPopup->setObjectName(QStringLiteral("presetsPopover"));
    m_sourcesPopup->setObjectName(QStringLiteral("sourcesPopover"));
    connect(m_presetsPopup, &LWPopoverBinding::shownChanged, this, &EffectsToolbar::refresh);
    connect(m_sourcesPopup, &LWPopoverBinding::shownChanged, this, &EffectsToolbar::refresh);

    connect(&m_api, &ApiClient::statusChanged, this, &EffectsToolbar::refresh);
    refresh();
}

EffectsToolbar::~EffectsToolbar()
{
    // The pop-ups are top-level windows: they close with the row, silently.
    disconnect(m_presetsPopup, nullptr, this, nullptr);
    disconnect(m_sourcesPopup, nullptr, this, nullptr);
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

    m_presets->setActive(showPresets());
    m_sources->setActive(tapsSources(status) || showSources());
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
    // Every item keeps its natural width, the monitor-gain slider its full
    // length. When the panel is narrower than the row (monitoring at the
    // standard width), the row gives way in this order: the trailing space
    // (it has none to give), the gaps between the items, the gain control's
    // own insets, then the buttons' captions from the right, each button
    // keeping its symbol. Only a row still too wide after that runs past the
    // right edge, rather than widening the panel.
    updateGeometry();
    m_row->setSpacing(kSpacing);
    if (m_gain)
        m_gain->setCompact(false);
    const std::initializer_list<LWActionButton*> fromTheRight = {m_sources, m_presets, m_retro, m_record, m_monitor};
    for (LWActionButton* button : fromTheRight)
        button->setCaptionShown(true);
    m_row->activate();
    const auto excess = [this] { return width() > 0 ? m_rowHost->sizeHint().width() - width() : 0; };
    const int gaps = m_row->count() - 2;  // between the items; the last entry is the trailing space
    if (excess() > 0 && gaps > 0) {
        m_row->setSpacing(std::max(kMinSpacing, kSpacing - (excess() + gaps - 1) / gaps));
        m_row->activate();
    }
    if (excess() > 0 && m_gain) {
        m_gain->setCompact(true);
        m_row->activate();
    }
    for (LWActionButton* button : fromTheRight) {
        if (excess() <= 0)
            break;
        button->setCaptionShown(false);
        m_row->activate();
    }
    const QSize natural = m_rowHost->sizeHint();
    m_rowHost->setGeometry(0, 0, std::max(width(), natural.width()), std::max(height(), natural.height()));
}

void EffectsToolbar::setShowPresets(bool show)
{
    m_presetsPopup->setShown(show);
}

void EffectsToolbar::setShowSources(bool show)
{
    m_sourcesPopup->setShown(show);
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
