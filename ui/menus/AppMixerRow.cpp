/*
 * Builds one row of the app mixer on a rounded row background. The first line holds the icon, the
 * name, the output menu and the mute button; below it are the volume slider, readout and meter,
 * one chip per effect, an "Add app effect" button and a notice. Every control writes through set,
 * which fills the values it leaves open from the route in the client's list and then either stores
 * the merged route or removes it. refresh runs on every route, device or output-priority signal
 * and changes only the displayed values that differ. Adding an effect is a guarded coroutine whose
 * result message becomes the notice.
 */
#include "menus/AppMixerRow.h"

#include "engine/ApiClient.h"
#include "engine/CoroutineGuard.h"
#include "engine/DeviceLookup.h"
#include "engine/RouteSettings.h"
#include "kit/AppIconView.h"
#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWAddLabel.h"
#include "kit/LWChoiceMenu.h"
#include "kit/LWFonts.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWReadoutText.h"
#include "kit/LWSlider.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"
#include "racks/PluginPickerView.h"

#include <cmath>
#include <cstring>

namespace {
// Volumes at or above this, with no other setting, count as full volume, and isRemoval turns them
// into a route removal.
constexpr double kRemovalVolume = 0.999;
// A long device name is elided to this width so the name keeps most of the line.
constexpr int kOutputLabelMaxWidth = 90;
}  // namespace

AppMixerRow::AppMixerRow(ApiClient& client, RunningApp app, QWidget* parent)
    : RoundedBox(LW::bgRow, 7, QColor(), 1, parent), m_api(client), m_app(std::move(app))
{
    auto* stack = lwVStack(this, 5, QMargins(8, 7, 8, 7));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Name line.
    auto* nameLine = lwHStack(nullptr, 7);
    // The icon keeps its stored value until setApp passes a new one.
    m_icon = new AppIconView(m_app.icon, 18, 14);
    m_icon->setObjectName(QStringLiteral("appIcon"));
    nameLine->addWidget(m_icon);
    m_name = new LWText(m_app.name, lwSystemFont(10, QFont::Medium), LW::textPrimary);
    m_name->setObjectName(QStringLiteral("appName"));
    m_name->setElideMode(Qt::ElideRight);
    nameLine->addWidget(m_name, 1);
    nameLine->addSpacing(4);
    m_outputLabel = new LWText(QString(), lwSystemFont(8, QFont::Medium), LW::copperBright);
    m_outputLabel->setObjectName(QStringLiteral("outputName"));
    m_outputLabel->setElideMode(Qt::ElideRight);
    m_outputLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_outputLabel->setMaximumWidth(kOutputLabelMaxWidth);
    m_outputButton = new LWPlainButton(m_outputLabel);
    m_outputButton->setObjectName(QStringLiteral("outputMenuButton"));
    m_outputButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The menu's choices are rebuilt by outputChoices each time they are asked for, and the device
    // signal connected below refreshes them.
    m_outputMenu = new LWChoiceMenu(m_outputButton, Qt::BottomEdge, QStringLiteral("outputMenu"),
                                    [this] { return outputChoices(); });
    m_outputMenu->setObjectName(QStringLiteral("outputMenuPopover"));
    nameLine->addWidget(m_outputButton);
    m_muteSymbol = new LWSymbol(QStringLiteral("speaker.wave.2.fill"), 10, LW::textSecondary);
    m_muteSymbol->setObjectName(QStringLiteral("muteSymbol"));
    m_muteButton = new LWPlainButton(m_muteSymbol);
    m_muteButton->setObjectName(QStringLiteral("muteButton"));
    // An app with no route counts as unmuted, so a click on it sends muted true.
    connect(m_muteButton, &QAbstractButton::clicked, this, [this] {
        const auto current = route();
        set(std::nullopt, std::nullopt, !(current && current->muted));
    });
    nameLine->addWidget(m_muteButton);
    stack->addLayout(nameLine);

    // Volume line.
    auto* volumeLine = lwHStack(nullptr, 7);
    m_slider = new LWSlider;
    m_slider->setObjectName(QStringLiteral("volumeSlider"));
    lwSetAccessibleCaption(m_slider, m_name);
    // The slider works in integer steps: a single step is a thousandth of the range and a page
    // step a tenth.
    m_slider->setRange(0, kVolumeSteps);
    m_slider->setSingleStep(kVolumeSteps / 1000);
    m_slider->setPageStep(kVolumeSteps / 10);
    // Every change the user makes is written at once; programmatic updates are silenced.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { set(std::nullopt, double(value) / kVolumeSteps, std::nullopt); });
    volumeLine->addWidget(m_slider, 1);
    // The readout is 30 pixels wide, so "5%" and "100%" take the same space.
    m_readout = lwReadout(8, LW::textSecondary, 30);
    m_readout->setObjectName(QStringLiteral("volumeReadout"));
    volumeLine->addWidget(m_readout);
    m_meter = new LWMiniMeter(0, 0);
    m_meter->setObjectName(QStringLiteral("volumeMeter"));
    m_meter->setBackdrop(LW::bgRow);  // the row's own fill, see paintEvent
    volumeLine->addWidget(m_meter);
    stack->addLayout(volumeLine);

    // Chain chips.
    m_chips = lwVStack(nullptr, 5);
    stack->addLayout(m_chips);

    // Add app effect and its notice.
    m_addButton = new LWPlainButton(new LWAddLabel(tr("Add app effect")));
    m_addButton->setObjectName(QStringLiteral("addAppEffect"));
    // The picker view is created when the popover opens. Its callback holds a QPointer, so a pick
    // that arrives after the row is gone does nothing.
    m_pickerPopup = new LWPopoverBinding(m_addButton, Qt::BottomEdge, [this] {
        return new PluginPickerView(m_api, [self = QPointer<AppMixerRow>(this)](const AvailablePlugin& plugin) {
            if (!self)
                return;
            // The plugin is copied before the popover is hidden, since hiding it may tear down the
            // picker whose argument is a reference.
            const AvailablePlugin chosen = plugin;
            self->m_pickerPopup->setShown(false);
            self->addEffect(chosen);
        });
    });
    m_pickerPopup->setObjectName(QStringLiteral("effectPickerPopover"));
    connect(m_addButton, &QAbstractButton::clicked, this, &AppMixerRow::openPicker);
    stack->addWidget(m_addButton, 0, Qt::AlignLeft);
    m_noticeLabel = new WrappingText(QString(), lwSystemFont(8), LW::meterYellow);
    m_noticeLabel->setObjectName(QStringLiteral("notice"));
    m_noticeLabel->hide();
    stack->addWidget(m_noticeLabel);

    // Every signal that can change a route, a device name or the meaning of an empty output
    // refreshes the row.
    connect(&m_api, &ApiClient::appRoutesChanged, this, &AppMixerRow::refresh);
    connect(&m_api, &ApiClient::devicesChanged, this, &AppMixerRow::refresh);
    connect(&m_api, &ApiClient::devicesChanged, m_outputMenu, &LWChoiceMenu::refresh);
    connect(&m_api, &ApiClient::outputPriorityChanged, this, &AppMixerRow::refresh);
    refresh();
}

AppMixerRow::~AppMixerRow() = default;  // the binding closes an open picker

// Keeps the row for the same key but takes the new name, icon and bundle id, then refreshes the
// route shown.
void AppMixerRow::setApp(RunningApp app)
{
    m_app = std::move(app);
    m_icon->setIcon(m_app.icon);
    m_name->setText(m_app.name);
    refresh();
}

// Returns a copy, so the result is still usable after the client's route list changes.
std::optional<AppRouteInfo> AppMixerRow::route() const
{
    if (const AppRouteInfo* found = routeInClient())
        return *found;
    return std::nullopt;
}

// The pointer aims into the client's list, so it is valid only until that list changes. The first
// route with the app's bundle id wins.
const AppRouteInfo* AppMixerRow::routeInClient() const
{
    for (const AppRouteInfo& candidate : m_api.appRoutes())
        if (candidate.bundleId == m_app.bundleId)
            return &candidate;
    return nullptr;
}

QString AppMixerRow::outputName() const
{
    return outputNameOf(routeInClient());
}

QString AppMixerRow::outputNameOf(const AppRouteInfo* current) const
{
    // An empty output means the route follows the output priority: "Default" when the priority
    // list is empty, "Priority" otherwise. A UID that matches no device shows "Output".
    const QString uid = current ? current->outputUID : QString();
    if (uid.isEmpty())
        return m_api.outputPriority().isEmpty() ? QStringLiteral("Default") : QStringLiteral("Priority");
    const DeviceList::Device* device = deviceWithUid(m_api.devices(), uid);
    return device ? device->name : QStringLiteral("Output");
}

// The route counts as removable when nothing sets it apart from the default: no output, volume at
// least 0.999, unmuted, and no effects on any existing route. For example, 0.9995 with no output
// and no effects is removed, not stored.
bool AppMixerRow::isRemoval(const QString& output, double volume, bool muted, const std::optional<AppRouteInfo>& route)
{
    // A volume that is not a number compares below the threshold.
    return output.isEmpty() && volume >= kRemovalVolume && !muted && (!route || route->plugins.isEmpty());
}

QString AppMixerRow::percentText(double volume)
{
    // A volume of 0.5 passes 50 to lwWholeNumber and gets a percent sign added.
    return tr("%1%").arg(lwWholeNumber(volume * 100));
}

void AppMixerRow::set(std::optional<QString> output, std::optional<double> volume, std::optional<bool> muted)
{
    // Each value left open is taken from the settings the row currently shows. Moving the slider
    // to 0.4 on a route to output X, unmuted, sends (X, 0.4, false).
    const auto current = route();
    const RouteSettings shown = routeSettingsOf(current ? &*current : nullptr);
    const QString mergedOutput = output.value_or(shown.outputUID);
    const double mergedVolume = volume.value_or(shown.volume);
    const bool mergedMuted = muted.value_or(shown.muted);
    if (isRemoval(mergedOutput, mergedVolume, mergedMuted, current))
        m_api.removeAppRoute(m_app.bundleId);
    else
        m_api.setAppRoute(m_app, mergedOutput, mergedVolume, mergedMuted);
}

void AppMixerRow::addEffect(AvailablePlugin plugin)
{
    runAddEffect(std::move(plugin));
}

void AppMixerRow::refresh()
{
    // Routes arrive ten times a second for every row, mostly unchanged but
    // for the meters: only a shown value that changed costs anything, and
    // only a shown text that changed may ask for a new layout. The route is
    // read in place; nothing below can change the client's routes.
    const AppRouteInfo* current = routeInClient();
    // The label's text is updated only when the name changed, and only then is the layout asked
    // again.
    if (const QString output = outputNameOf(current); output != m_outputLabel->text()) {
        m_outputLabel->setText(output);
        m_outputButton->updateGeometry();  // the button is as wide as its label
    }

    const bool muted = current && current->muted;
    m_muteSymbol->setName(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
    m_muteSymbol->setColor(muted ? LW::recRed : LW::textSecondary);
    // The accessible name is set on the first refresh and then only when the mute state flips.
    if (!m_shownMuted || *m_shownMuted != muted) {
        m_shownMuted = muted;
        m_muteButton->setAccessibleName(muted ? tr("Unmute") : tr("Mute"));
    }

    const double volume = routeSettingsOf(current).volume;
    // The knob follows the engine, except under the user's hand.
    if (!m_slider->isSliderDown()) {
        // Blocking signals keeps this setValue from reaching the valueChanged handler and writing
        // the value back to the engine.
        const QSignalBlocker quiet(m_slider);
        // Out-of-range volumes are pinned to the slider's range, for example 1.3 gives 1.0; a NaN
        // or infinite volume places the knob at 0.
        const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
        m_slider->setValue(int(std::lround(clamped * kVolumeSteps)));
    }
    // Compared bit for bit: NaN never equals itself, and must still show once.
    if (!m_shownVolume || std::memcmp(&*m_shownVolume, &volume, sizeof volume) != 0) {
        m_shownVolume = volume;
        m_readout->setText(percentText(volume));
    }
    // Without a route the meter shows silence.
    m_meter->setLevels(current ? current->meterL : 0, current ? current->meterR : 0);

    const QStringList& plugins = current ? current->plugins : QStringList();
    // Chips are rebuilt only when the effect names or their presence change; meter-only updates
    // leave them alone.
    if (plugins != m_chipNames || m_hasChips != !plugins.isEmpty())
        rebuildChips(plugins);
}

void AppMixerRow::rebuildChips(const QStringList& plugins)
{
    // The stack is cleared first so the chips always mirror the list in order.
    lwClearStack(m_chips);
    m_chipNames = plugins;
    m_hasChips = !plugins.isEmpty();
    for (int i = 0; i < plugins.size(); ++i) {
        auto* chip = new QWidget;
        chip->setObjectName(QStringLiteral("chip"));
        auto* line = lwHStack(chip, 5);
        line->addWidget(new LWSymbol(QStringLiteral("puzzlepiece.extension.fill"), 8, LW::copperBright));
        auto* name = new LWText(plugins[i], lwSystemFont(8), LW::textSecondary);
        name->setElideMode(Qt::ElideRight);
        line->addWidget(name, 1);
        auto* remove = new LWPlainButton(new LWSymbol(QStringLiteral("xmark.circle.fill"), 8, LW::textTertiary));
        remove->setObjectName(QStringLiteral("removeChip"));
        remove->setAccessibleName(tr("Remove %1").arg(plugins[i]));
        // Removal goes by position, so two chips with the same plugin name each remove their own
        // entry.
        const std::int64_t index = i;
        connect(remove, &QAbstractButton::clicked, this, [this, index] { m_api.removeAppRoutePlugin(m_app.bundleId, index); });
        line->addWidget(remove);
        m_chips->addWidget(chip);
    }
}

QList<LWChoice> AppMixerRow::outputChoices()
{
    // No entry is marked: the label above already names the current output.
    QList<LWChoice> choices{{tr("Use output priority"), false, [this] { set(QString(), std::nullopt, std::nullopt); }}};
    // Without a device list, only the output-priority choice is offered.
    if (const auto& devices = m_api.devices())
        for (const DeviceList::Device& device : devices->devices)
            choices.append({device.name, false, [this, uid = device.uid] { set(uid, std::nullopt, std::nullopt); }});
    return choices;
}

void AppMixerRow::openPicker()
{
    // An earlier notice is cleared and the plugin list is fetched again every time the picker
    // opens.
    setNotice(std::nullopt);
    m_api.fetchAvailablePlugins();
    m_pickerPopup->setShown(true);
}

void AppMixerRow::setNotice(std::optional<QString> notice)
{
    // nullopt hides the notice line; any string, even an empty one, shows it.
    m_notice = std::move(notice);
    m_noticeLabel->setText(m_notice.value_or(QString()));
    m_noticeLabel->setVisible(m_notice.has_value());
}

QCoro::Task<> AppMixerRow::runAddEffect(AvailablePlugin plugin)
{
    // The route's values as they are when the sequence starts.
    const RouteSettings current = routeSettingsOf(routeInClient());
    std::optional<QString> message = co_await guard(this)(
        m_api.addAppEffect(m_app, std::move(plugin), current.outputUID, current.volume, current.muted));
    // The awaited result becomes the notice: a message shows it, and nullopt hides it.
    setNotice(std::move(message));
}
