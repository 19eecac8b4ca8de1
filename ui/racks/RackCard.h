// One effect rack on the Effects page: header with bypass state and meter, the
// input and output gain rows, the plug-in chain, the plug-ins that failed to
// load, and "Add effect" with the plug-in picker. Every control sends exactly
// one client operation and changes nothing locally; the card shows new values
// when its owner hands them over (setRack, setPlugins, setMeter — a meter
// reading repaints only the mini meter). Main thread only.
#pragma once

#include "engine/EngineRecords.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPopover.h"
#include "kit/LWPopoverBinding.h"
#include "kit/RoundedBox.h"
#include "racks/RackPluginLine.h"

#include <QPointer>

#include <optional>

class ApiClient;
class LWMiniMeter;
class LWPlainButton;
class LWText;
class PluginPickerView;
class RackGainRow;

class RackCard : public RoundedBox {
    Q_OBJECT
public:
    RackCard(ApiClient& client, RackInfo rack, QList<PluginInfo> plugins, std::optional<MeterData::RackMeter> meter,
             QString icon, QString title, QString subtitle, QWidget* parent = nullptr);
    ~RackCard() override;

    void setRack(const RackInfo& rack);
    void setPlugins(const QList<PluginInfo>& plugins);
    void setMeter(const std::optional<MeterData::RackMeter>& meter);

    // The client's plug-ins of one rack, order kept; the meter entry of one rack.
    static QList<PluginInfo> pluginsOf(const QList<PluginInfo>& all, const QString& rackId);
    static std::optional<MeterData::RackMeter> meterOf(const std::optional<MeterData>& meters, const QString& rackId);

    const RackInfo& rack() const { return m_rack; }
    bool showPluginPicker() const { return m_pickerPopup->isShown(); }
    void setShowPluginPicker(bool show);

private:
    void showRack();
    void addEffect();
    void choose(const AvailablePlugin& plugin);

    ApiClient& m_client;
    RackInfo m_rack;
    QList<PluginInfo> m_plugins;
    std::optional<MeterData::RackMeter> m_meterValue;

    LWPlainButton* m_stateButton;
    LWText* m_stateText;
    LWMiniMeter* m_meter;
    RackGainRow* m_inRow;
    RackGainRow* m_outRow;
    LWKeyedRows<RackPluginLine> m_lines;
    QWidget* m_missingLine;
    LWText* m_missingText;
    LWPlainButton* m_missingRemove;
    LWPlainButton* m_addButton;
    LWPopoverBinding* m_pickerPopup;
};
