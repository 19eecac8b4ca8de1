/*
 * Shows the virtual-mic driver's state, an explanation and an install or update button, all
 * derived from the client's status by three static functions that need no widgets. refresh redraws
 * the state text, its colour and the button on every statusChanged. install only asks the engine;
 * any result shows up through a later status.
 */
#include "menus/VirtualMicSetting.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"

#include <QPointer>

VirtualMicSetting::VirtualMicSetting(ApiClient& client, QWidget* parent) : QWidget(parent), m_api(client)
{
    auto* stack = lwVStack(this, 6);

    auto* header = lwHStack(nullptr, 8);
    header->addWidget(new LWText(tr("Virtual mic"), lwSystemFont(10, QFont::Medium), LW::textSecondary));
    lwFlexibleSpace(header);
    m_state = new LWText(QString(), lwSystemFont(9, QFont::Normal, LWFontDesign::Monospaced), LW::textTertiary);
    m_state->setObjectName(QStringLiteral("virtualMicState"));
    header->addWidget(m_state);
    stack->addLayout(header);

    auto* explanation =
        new WrappingText(tr("Other apps can pick \"Harmova Mic\" as their microphone and get your Mic FX "
                            "rack. The package has installed its audio driver, and the mic host publishes it "
                            "without asking for your password."),
                         lwSystemFont(8), LW::textTertiary);
    stack->addWidget(explanation);

    m_buttonText = new LWText(QString(), lwSystemFont(10, QFont::Medium), LW::copperBright);
    m_button = new LWPlainButton(m_buttonText);
    m_button->setObjectName(QStringLiteral("virtualMicInstall"));
    connect(m_button, &QAbstractButton::clicked, this, [this] { install(); });
    stack->addWidget(m_button, 0, Qt::AlignLeft);

    connect(&m_api, &ApiClient::statusChanged, this, &VirtualMicSetting::refresh);
    refresh();
}

QString VirtualMicSetting::stateText(const std::optional<EngineStatus>& status)
{
    // Checks run in order: no status or no mic record, then an install in progress, then the
    // driver field. Example: driver "current" and active gives "On", "current" and inactive gives
    // "Installed", and any driver value other than "current" or "outdated" gives "Off".
    if (!status || !status->virtualMic)
        return tr("Unavailable");
    const VirtualMicStatus& mic = *status->virtualMic;
    if (mic.installing)
        return tr("Waiting for your password");
    if (mic.driver == QLatin1String("current"))
        return mic.active ? tr("On") : tr("Installed");
    if (mic.driver == QLatin1String("outdated"))
        return tr("Update needed");
    return tr("Off");
}

std::optional<QString> VirtualMicSetting::buttonTitle(const std::optional<EngineStatus>& status)
{
    // The button is hidden while an install is in progress.
    if (!status || !status->virtualMic || status->virtualMic->installing)
        return std::nullopt;
    if (status->virtualMic->driver == QLatin1String("missing"))
        return tr("Install");
    if (status->virtualMic->driver == QLatin1String("outdated"))
        return tr("Update");
    // A "current" driver, or any value other than "missing" or "outdated", gets no button.
    return std::nullopt;
}

bool VirtualMicSetting::isActive(const std::optional<EngineStatus>& status)
{
    return status && status->virtualMic && status->virtualMic->active;
}

void VirtualMicSetting::refresh()
{
    const auto& status = m_api.status();
    m_state->setText(stateText(status));
    m_state->setColor(isActive(status) ? LW::copperBright : LW::textTertiary);
    const std::optional<QString> title = buttonTitle(status);
    // Without a title the old text is left in place, since the button is hidden below.
    if (title) {
        m_buttonText->setText(tr("%1 driver").arg(*title));
        m_button->setAccessibleName(tr("%1 the virtual mic driver").arg(*title));
    }
    m_button->setVisible(title.has_value());
}

QCoro::Task<> VirtualMicSetting::install()
{
    // The click handler does not wait for this; the section changes only when a new status
    // arrives.
    co_await m_api.installVirtualMic();
}
