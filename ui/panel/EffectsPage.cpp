/*
 * Builds the Effects tab's page and keeps up to two rack cards in a scroll area, System FX above
 * Mic FX, one for each known rack id. refreshCards runs on every rack or plug-in change: it
 * creates a card when its rack appears, updates it in place while the rack stays listed and
 * deletes it when the rack leaves the client's list. refreshMeters runs on each meter change and
 * only hands new readings to the cards that exist.
 */
#include "panel/EffectsPage.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWScrollArea.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "panel/EffectsToolbar.h"
#include "panel/TabHeading.h"
#include "racks/RackCard.h"

#include <QScrollArea>

namespace {
// The fixed look of a card: the rack id it shows, its symbol, and an untranslated title and
// subtitle that tr translates when the card is made.
struct CardLook {
    const char* rackId;
    const char* icon;
    const char* title;
    const char* subtitle;
};
const CardLook kSystem{"sys", "speaker.wave.2.fill", QT_TRANSLATE_NOOP("EffectsPage", "System FX"),
                       QT_TRANSLATE_NOOP("EffectsPage", "Everything this computer plays")};
const CardLook kMic{"mic", "mic.fill", QT_TRANSLATE_NOOP("EffectsPage", "Mic FX"),
                    QT_TRANSLATE_NOOP("EffectsPage", "Your microphone")};

// Returns the first rack with that id as a pointer into racks, valid only while that list is
// unchanged.
const RackInfo* findRack(const QList<RackInfo>& racks, const QString& id)
{
    for (const RackInfo& rack : racks) {
        if (rack.id == id)
            return &rack;
    }
    return nullptr;
}
}  // namespace

EffectsPage::EffectsPage(ApiClient& client, MainTab tab, std::function<void(MainTab)> onSelect, QWidget* parent)
    : QWidget(parent), m_api(client)
{
    // Inset 15 on every side, 6 of it taken back at the top.
    auto* stack = lwVStack(this, 10, QMargins(15, 9, 15, 15));

    auto* headings = lwVStack(nullptr, 2);
    m_heading = new TabHeading(tab, std::move(onSelect));
    m_heading->setObjectName(QStringLiteral("tabHeading"));
    auto* subtitle =
        new LWText(tr("Your plugins on system audio and your microphone"), lwSystemFont(9), LW::textTertiary);
    headings->addWidget(m_heading);
    headings->addWidget(subtitle, 0, Qt::AlignLeft);
    stack->addLayout(headings);

    m_toolbar = new EffectsToolbar(m_api);
    m_toolbar->setObjectName(QStringLiteral("effectsToolbar"));
    stack->addWidget(m_toolbar);

    stack->addWidget(new MenuDivider(LW::textSecondary, 0.2));

    auto* cardsHost = new QWidget;
    m_cards = lwVStack(cardsHost, 6);
    m_cards->addStretch(1);  // the cards stay at the top of the scroll area
    m_scroll = lwScrollArea(cardsHost);
    m_scroll->setObjectName(QStringLiteral("racksScroll"));
    stack->addWidget(m_scroll, 1);

    connect(&m_api, &ApiClient::racksChanged, this, &EffectsPage::refreshCards);
    connect(&m_api, &ApiClient::pluginsChanged, this, &EffectsPage::refreshCards);
    connect(&m_api, &ApiClient::metersChanged, this, &EffectsPage::refreshMeters);
    refreshCards();
}

void EffectsPage::refreshCards()
{
    int position = 0;
    // Each pair binds a look to a reference to its card member, so creating or deleting through
    // card updates m_systemCard or m_micCard itself.
    for (const auto& [look, card] : {std::pair<const CardLook&, RackCard*&>{kSystem, m_systemCard},
                                     std::pair<const CardLook&, RackCard*&>{kMic, m_micCard}}) {
        const QString id = QString::fromLatin1(look.rackId);
        const RackInfo* rack = findRack(m_api.racks(), id);
        if (!rack) {
            // The member is cleared before the delete, so refreshMeters never reaches a deleted
            // card.
            delete std::exchange(card, nullptr);
            continue;
        }
        const QList<PluginInfo> plugins = RackCard::pluginsOf(m_api.plugins(), id);
        const auto meter = RackCard::meterOf(m_api.meters(), id);
        if (!card) {
            card = new RackCard(m_api, *rack, plugins, meter, QString::fromLatin1(look.icon), tr(look.title),
                                tr(look.subtitle));
            card->setObjectName(QString::fromLatin1(look.rackId) + QStringLiteral("Rack"));
            // position counts the cards already placed in this pass: System FX goes at 0 and Mic
            // FX at 1 when both exist, or Mic FX at 0 when System FX is absent, and both stay
            // above the stretch.
            m_cards->insertWidget(position, card);
        } else {
            card->setRack(*rack);
            card->setPlugins(plugins);
            card->setMeter(meter);
        }
        ++position;
    }
}

void EffectsPage::refreshMeters()
{
    for (const auto& [id, card] : {std::pair<const char*, RackCard*>{"sys", m_systemCard},
                                   std::pair<const char*, RackCard*>{"mic", m_micCard}}) {
        // A rack without a card is skipped; its reading is not kept for later.
        if (card)
            card->setMeter(RackCard::meterOf(m_api.meters(), QString::fromLatin1(id)));
    }
}
