/*
 * Shows the engine's state in one row. It reads "Connecting..." until a status is known, then
 * shows a coloured dot and the status text, with the device picker on the Effects tab or the
 * version on the mixer tab at the right. Every status, device or tab change runs refresh, which
 * sets visibility and text again from the client's current values.
 */
#include "panel/StatusBar.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWLabelStyle.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/StatusDot.h"
#include "menus/DevicePicker.h"

#include <QPainter>

StatusBar::StatusBar(ApiClient& client, MainTab tab, QWidget* parent) : LWSurface(parent), m_api(client), m_tab(tab)
{
    m_row = lwHStack(this, 8, QMargins(18, 8, 18, 8));
    m_connecting =
        new LWText(tr("Connecting..."), lwSystemFont(10, QFont::Normal, LWFontDesign::Monospaced), LW::textTertiary);
    m_dot = new StatusDot(5, LW::meterGreen);
    m_status = lwLabel(new LWText(QString(), lwSystemFont(9), LW::textTertiary), 9, LW::textTertiary);
    // A long engine text gives way, cut with "…", so the gap before the
    // device capsule or the version stays.
    m_status->setElideMode(Qt::ElideRight);
    m_version = lwLabel(new LWText(QString(), lwSystemFont(9), LW::textTertiary), 9, LW::textTertiary);
    m_connecting->setObjectName(QStringLiteral("connecting"));
    m_dot->setObjectName(QStringLiteral("engineDot"));
    m_status->setObjectName(QStringLiteral("engineStatus"));
    m_version->setObjectName(QStringLiteral("version"));

    m_row->addWidget(m_connecting, 0, Qt::AlignVCenter);
    m_row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_row->addWidget(m_status, 0, Qt::AlignVCenter);
    lwFlexibleSpace(m_row);
    // The device picker goes here when it is shown (index 4).
    m_row->addWidget(m_version, 0, Qt::AlignVCenter);

    connect(&m_api, &ApiClient::statusChanged, this, &StatusBar::refresh);
    connect(&m_api, &ApiClient::devicesChanged, this, &StatusBar::refresh);
    refresh();
}

void StatusBar::setTab(MainTab tab)
{
    // An unchanged tab skips refresh, since nothing shown depends on anything else here.
    if (tab == m_tab)
        return;
    m_tab = tab;
    refresh();
}

void StatusBar::refresh()
{
    const auto& status = m_api.status();
    const bool known = status.has_value();
    m_connecting->setVisible(!known);
    m_dot->setVisible(known);
    m_status->setVisible(known);

    // The picker needs a known status, the Effects tab and a known device list, all three at once.
    const bool pickerShown = known && m_tab == MainTab::effects && m_api.devices().has_value();
    if (pickerShown) {
        if (!m_picker) {
            // The picker is created once, and later refreshes update its devices and current one
            // in place.
            m_picker = new DevicePicker(*m_api.devices(), status->outputDevice,
                                        [this](const QString& uid) { selectOutputDevice(uid); });
            m_picker->setObjectName(QStringLiteral("devicePicker"));
            // The picker is inserted just before the version, so it sits after the flexible space
            // on the right.
            m_row->insertWidget(m_row->indexOf(m_version), m_picker, 0, Qt::AlignVCenter);
        } else {
            m_picker->setDevices(*m_api.devices());
            m_picker->setCurrent(status->outputDevice);
        }
    } else if (m_picker) {
        // The pointer is cleared as the picker is deleted, so a later refresh builds a new one.
        delete std::exchange(m_picker, nullptr);
    }
    m_version->setVisible(known && m_tab == MainTab::mixer);
    // The code below dereferences the status, so it runs only once one is known.
    if (!known)
        return;

    const bool running = status->running;
    m_dot->setColor(running ? LW::meterGreen : LW::meterYellow);
    // A running engine gets a green dot with a half-opacity green glow of 3; otherwise the dot is
    // yellow with no glow.
    m_dot->setGlow(running ? LW::withOpacity(LW::meterGreen, 0.5) : QColor(Qt::transparent), running ? 3 : 0);
    m_status->setText(status->status);
    //: The engine's version in the status bar.
    m_version->setText(tr("v%1").arg(status->version));
}

// The uid is taken by value, so it stays valid across the await.
QCoro::Task<> StatusBar::selectOutputDevice(QString uid)
{
    co_await m_api.setOutputDevice(uid);
}
