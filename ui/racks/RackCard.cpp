/*
 * Builds one rack card and keeps it in step with the values its owner passes in. The constructor
 * lays out the header, gain rows, plug-in lines, missing-plug-ins line and add button. It wires
 * each control to a lambda that hands a client request to start, then fills the widgets through
 * showRack, setPlugins and setMeter. setRack redraws only on a changed record, and setPlugins
 * reconciles the lines keyed by plug-in id. "Add effect" requests the available plug-ins and opens
 * a picker popover; choosing a plug-in requests its addition and closes the popover.
 */
#include "racks/RackCard.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWAddLabel.h"
#include "kit/LWFonts.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "racks/PluginPickerView.h"
#include "racks/RackGainRow.h"
#include "racks/RackPluginLine.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The square behind the rack's symbol.
class IconTile : public QWidget {
public:
    explicit IconTile(const QString& symbol) : m_symbol(symbol) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(tile, LW::withOpacity(LW::copper, 0.14));
        // The symbol is drawn in a 10-point box inset 4 on each side, which centres it in the
        // 18-point tile.
        lwPaintSymbol(p, QRectF(4, 4, 10, 10), m_symbol, LW::copperBright);
    }

private:
    QString m_symbol;
};

// Each operation runs as its own task; the card never waits for it.
void start(QCoro::Task<> operation)
{
    Q_UNUSED(operation);
}

}  // namespace

RackCard::RackCard(ApiClient& client, RackInfo rack, QList<PluginInfo> plugins,
                   std::optional<MeterData::RackMeter> meter, QString icon, QString title, QString subtitle,
                   QWidget* parent)
    : RoundedBox(LW::bgRow, 7, QColor(), 1, parent), m_client(client), m_rack(std::move(rack)),
      m_meterValue(std::move(meter)), m_lines(new QVBoxLayout)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = lwVStack(this, 6, QMargins(8, 8, 8, 8));

    // Header.
    auto* header = lwHStack(nullptr, 7);
    header->addWidget(new IconTile(icon), 0, Qt::AlignVCenter);
    auto* titles = lwVStack(nullptr, 0);
    titles->addWidget(new LWText(std::move(title), lwSystemFont(10, QFont::Medium), LW::textPrimary));
    titles->addWidget(new LWText(std::move(subtitle), lwSystemFont(8), LW::textTertiary));
    header->addLayout(titles);
    lwFlexibleSpace(header, 4);
    m_stateText = new LWText(QString(), lwSystemFont(8, QFont::DemiBold), LW::copperBright);
    m_stateText->setObjectName(QStringLiteral("rackStateText"));
    m_stateButton = new LWPlainButton(m_stateText);
    m_stateButton->setObjectName(QStringLiteral("rackState"));
    connect(m_stateButton, &QAbstractButton::clicked, this,
            [this] { start(m_client.bypassRack(m_rack.id, !m_rack.bypassed)); });
    header->addWidget(m_stateButton, 0, Qt::AlignVCenter);
    m_meter = new LWMiniMeter(0, 0);
    m_meter->setObjectName(QStringLiteral("rackMeter"));
    m_meter->setBackdrop(LW::bgRow);  // the card's own fill, see paintEvent
    header->addWidget(m_meter, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Gains.
    m_inRow = new RackGainRow(QStringLiteral("In"), m_rack.inputGainDb,
                              [this](double db) { start(m_client.setGain(m_rack.id, QStringLiteral("in"), db)); });
    m_outRow = new RackGainRow(QStringLiteral("Out"), m_rack.outputGainDb,
                               [this](double db) { start(m_client.setGain(m_rack.id, QStringLiteral("out"), db)); });
    m_inRow->setObjectName(QStringLiteral("inputGain"));
    m_outRow->setObjectName(QStringLiteral("outputGain"));
    stack->addWidget(m_inRow);
    stack->addWidget(m_outRow);

    // Plug-in lines (kept per plug-in identity by m_lines).
    auto* linesLayout = static_cast<QVBoxLayout*>(m_lines.layout());
    linesLayout->setSpacing(6);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(linesLayout);

    // Plug-ins that the engine could not load.
    m_missingLine = new QWidget;
    m_missingLine->setObjectName(QStringLiteral("missingPlugins"));
    auto* missing = lwHStack(m_missingLine, 5);
    missing->addWidget(new LWSymbol(QStringLiteral("exclamationmark.triangle"), 8, LW::textTertiary), 0,
                       Qt::AlignVCenter);
    m_missingText = new LWText(QString(), lwSystemFont(9), LW::textTertiary);
    m_missingText->setObjectName(QStringLiteral("missingText"));
    m_missingText->setElideMode(Qt::ElideRight);
    missing->addWidget(m_missingText, 1, Qt::AlignVCenter);
    lwFlexibleSpace(missing, 4);
    m_missingRemove = new LWPlainButton(new LWText(tr("Remove"), lwSystemFont(9), LW::copperBright));
    m_missingRemove->setObjectName(QStringLiteral("removeMissing"));
    m_missingRemove->setToolTip(tr("Drop these plugins from the saved chain"));
    connect(m_missingRemove, &QAbstractButton::clicked, this,
            [this] { start(m_client.clearMissingPlugins(m_rack.id)); });
    missing->addWidget(m_missingRemove, 0, Qt::AlignVCenter);
    stack->addWidget(m_missingLine);

    // Add effect.
    stack->addSpacing(1);
    m_addButton = new LWPlainButton(new LWAddLabel(tr("Add effect")));
    m_addButton->setObjectName(QStringLiteral("addEffect"));
    // The factory builds a new picker whenever the binding asks for one. The picker's onSelect
    // routes a chosen plug-in back to choose.
    m_pickerPopup = new LWPopoverBinding(m_addButton, Qt::BottomEdge, [this] {
        return new PluginPickerView(m_client, [this](const AvailablePlugin& p) { choose(p); });
    });
    m_pickerPopup->setObjectName(QStringLiteral("pluginPickerPopover"));
    connect(m_addButton, &QAbstractButton::clicked, this, &RackCard::addEffect);
    stack->addWidget(m_addButton, 0, Qt::AlignLeft);

    // The order matters: showRack needs the gain rows and missing widgets already built, and
    // setPlugins needs m_lines already in the layout.
    showRack();
    setPlugins(plugins);
    setMeter(m_meterValue);
}

RackCard::~RackCard() = default;  // the binding closes an open picker

// A linear filter that keeps the order of `all`; a rack id that matches nothing gives an empty
// list.
QList<PluginInfo> RackCard::pluginsOf(const QList<PluginInfo>& all, const QString& rackId)
{
    QList<PluginInfo> mine;
    for (const PluginInfo& p : all)
        if (p.rack == rackId)
            mine << p;
    return mine;
}

std::optional<MeterData::RackMeter> RackCard::meterOf(const std::optional<MeterData>& meters, const QString& rackId)
{
    // The first entry with the matching id wins. No meters, or no match, gives nullopt, which
    // setMeter shows as zero levels.
    if (meters)
        for (const auto& m : meters->racks)
            if (m.id == rackId)
                return m;
    return std::nullopt;
}

void RackCard::setRack(const RackInfo& rack)
{
    // An equal record returns early, so an unchanged rack leaves the texts and gain rows alone.
    if (rack == m_rack)
        return;
    m_rack = rack;
    showRack();
}

void RackCard::showRack()
{
    m_stateText->setText(m_rack.bypassed ? tr("Bypassed") : tr("Active"));
    m_stateText->setColor(m_rack.bypassed ? LW::recRed : LW::copperBright);
    m_stateButton->setToolTip(m_rack.bypassed ? tr("Turn this rack back on") : tr("Bypass this rack"));
    // A gain row that is being dragged keeps showing its own value; setValue only stores the
    // engine's value for later.
    m_inRow->setValue(m_rack.inputGainDb);
    m_outRow->setValue(m_rack.outputGainDb);
    // An absent list and an empty list both hide the line; for example ["A", "B"] gives "Could not
    // load A, B".
    const bool anyMissing = m_rack.missing && !m_rack.missing->isEmpty();
    m_missingText->setText(anyMissing ? tr("Could not load ") + m_rack.missing->join(QStringLiteral(", ")) : QString());
    // The text is elided on the right, so the tooltip carries the full list.
    m_missingText->setToolTip(m_missingText->text());
    m_missingLine->setVisible(anyMissing);
}

void RackCard::setPlugins(const QList<PluginInfo>& plugins)
{
    m_plugins = plugins;
    // n is captured so each line can tell whether it is last; three plug-ins give edges (first,
    // not last), (neither), (last).
    const int n = int(plugins.size());
    m_lines.sync(
        plugins, [](const PluginInfo& p) { return p.id(); },
        [](const PluginInfo& p) { return new RackPluginLine(p, false, false, {}); },
        [this, n](RackPluginLine* line, const PluginInfo& p, int k) {
            line->setPlugin(p);
            line->setEdges(k == 0, k == n - 1);
            // The requests carry what the line shows at the moment of the click.
            line->setCallbacks({
                [this, line] {
                    const PluginInfo& q = line->plugin();
                    start(m_client.bypassPlugin(q.rack, q.index, !q.bypassed));
                },
                [this, line] {
                    const PluginInfo& q = line->plugin();
                    start(m_client.openPluginEditor(q.rack, q.index));
                },
                [this, line] {
                    const PluginInfo& q = line->plugin();
                    // Move-up targets the slot before this one; setEdges disables the button on
                    // the first line, so index 0 never reaches here from a click.
                    start(m_client.movePlugin(q.rack, q.index, q.index - 1));
                },
                [this, line] {
                    const PluginInfo& q = line->plugin();
                    start(m_client.movePlugin(q.rack, q.index, q.index + 1));
                },
                [this, line] {
                    const PluginInfo& q = line->plugin();
                    start(m_client.removePlugin(q.rack, q.index));
                },
            });
        });
}

void RackCard::setMeter(const std::optional<MeterData::RackMeter>& meter)
{
    m_meterValue = meter;
    // An absent meter is shown as zero on both channels.
    m_meter->setLevels(meter ? meter->postL : 0.0, meter ? meter->postR : 0.0);
}

void RackCard::addEffect()
{
    // The list of plug-ins is requested again every time the picker is opened from the button.
    start(m_client.fetchAvailablePlugins());
    setShowPluginPicker(true);
}

void RackCard::choose(const AvailablePlugin& plugin)
{
    start(m_client.addPlugin(m_rack.id, plugin.name, plugin.format));
    // The card closes the popover itself, because the picker only reports the choice.
    setShowPluginPicker(false);
}

void RackCard::setShowPluginPicker(bool show)
{
    m_pickerPopup->setShown(show);
}
