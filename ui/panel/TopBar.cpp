/*
 * Builds the bar once and redraws it only in refresh(), which reads the client's connection flag
 * and status and whether the popover is shown. Every signal that can change one of these is
 * connected to refresh, and the constructor calls it once so the first look is already right. The
 * popover's shown state affects nothing but the gear's colour.
 */
#include "panel/TopBar.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/StatusDot.h"
#include "menus/SettingsMenu.h"
#include "panel/RecordingBadge.h"

#include <QBoxLayout>

TopBar::TopBar(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    auto* stack = lwHStack(this, 10, QMargins(18, 30, 18, 14));
    m_title = lwLabel(new LWText(tr("Harmova"), lwSystemFont(10), LW::textSecondary), 10, LW::textSecondary);
    m_dot = new StatusDot(5, LW::recRed);
    m_offline = lwLabel(new LWText(tr("Offline"), lwSystemFont(9), LW::recRed), 9, LW::recRed);
    m_gear = new LWSymbol(QStringLiteral("gearshape"), 12, LW::textSecondary);
    // The gear sits centred in a 24 x 24 frame whose whole rectangle takes clicks.
    auto* gearFrame = new QWidget;
    gearFrame->setFixedSize(24, 24);
    auto* gearStack = new QHBoxLayout(gearFrame);
    gearStack->setContentsMargins(0, 0, 0, 0);
    gearStack->addWidget(m_gear, 0, Qt::AlignCenter);
    m_settings = new LWPlainButton(gearFrame);
    m_title->setObjectName(QStringLiteral("title"));
    m_dot->setObjectName(QStringLiteral("connectionDot"));
    m_offline->setObjectName(QStringLiteral("offline"));
    m_gear->setObjectName(QStringLiteral("settingsSymbol"));
    m_settings->setObjectName(QStringLiteral("settings"));
    m_settings->setToolTip(tr("Settings"));
    m_settings->setAccessibleName(tr("Settings"));
    // The settings hang below the gear when the panel's top leaves no room above.
    m_settingsPopup = new LWPopoverBinding(m_settings, Qt::TopEdge, [this] { return new SettingsMenu(m_api, 120); });
    m_settingsPopup->setObjectName(QStringLiteral("settingsPopover"));
    // While the popover is open, refresh colours the gear copperBright; when it closes, the gear
    // returns to textSecondary.
    connect(m_settingsPopup, &LWPopoverBinding::shownChanged, this, &TopBar::refresh);
    connect(m_settings, &QAbstractButton::clicked, m_settingsPopup, &LWPopoverBinding::toggle);
    m_badge = new RecordingBadge;
    m_badge->setObjectName(QStringLiteral("recordingBadge"));

    stack->addWidget(m_title, 0, Qt::AlignVCenter);
    stack->addWidget(m_dot, 0, Qt::AlignVCenter);
    stack->addWidget(m_offline, 0, Qt::AlignVCenter);
    lwFlexibleSpace(stack);
    stack->addWidget(m_settings, 0, Qt::AlignVCenter);
    stack->addWidget(m_badge, 0, Qt::AlignVCenter);

    connect(&m_api, &ApiClient::isConnectedChanged, this, &TopBar::refresh);
    connect(&m_api, &ApiClient::statusChanged, this, &TopBar::refresh);
    refresh();
}

TopBar::~TopBar()
{
    // The pop-up closes with the bar, silently.
    disconnect(m_settingsPopup, nullptr, this, nullptr);
}

void TopBar::refresh()
{
    const bool connected = m_api.isConnected();
    m_dot->setColor(connected ? LW::meterGreen : LW::recRed);
    m_dot->setToolTip(connected ? tr("Connected to the audio engine") : tr("The audio engine is not running"));
    m_dot->setAccessibleName(connected ? tr("Connected") : tr("Offline"));
    // The "Offline" text appears only while disconnected; the dot shows the connection state in
    // either case.
    m_offline->setVisible(!connected);

    const auto& status = m_api.status();
    // status is optional: before the engine has reported any status, the badge stays hidden.
    m_badge->setVisible(status && status->recording);

    m_gear->setColor(showSettings() ? LW::copperBright : LW::textSecondary);
}
