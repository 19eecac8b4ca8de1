/*
 * Lays out the banner as a shield, a title over the engine's message, and an "Open Settings"
 * button, all on a faint red fill. After construction, the message text is the only thing it
 * changes, and the button hands its press to the client's openPermissions.
 */
#include "panel/PermissionBanner.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/PrimaryButtonLabel.h"
#include "kit/WrappingText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

PermissionBanner::PermissionBanner(ApiClient& client, QString message, QWidget* parent) : QWidget(parent), m_api(client)
{
    auto* stack = lwHStack(this, 10, QMargins(18, 10, 18, 10));
    auto* shield = new LWSymbol(QStringLiteral("exclamationmark.shield.fill"), 14, LW::recRed);

    auto* texts = lwVStack(nullptr, 2);
    auto* title = new LWText(tr("Audio permission needed"), lwSystemFont(11, QFont::DemiBold), LW::textPrimary);
    // The engine's text as it is (never read as markup), on at most two
    // lines; a longer one ends with "…".
    m_message = new WrappingText(QString(), lwSystemFont(9), LW::textSecondary);
    m_message->setMaximumLines(2);
    m_message->setObjectName(QStringLiteral("permissionMessage"));
    texts->addWidget(title, 0, Qt::AlignLeft);
    texts->addWidget(m_message);

    m_open = new LWPlainButton(primaryButtonLabel(tr("Open Settings"), 5));
    m_open->setObjectName(QStringLiteral("openSettings"));
    m_open->setAccessibleName(tr("Open Settings"));
    // The returned task is not kept, so the click handler does not wait for the request.
    connect(m_open, &QAbstractButton::clicked, this, [this] { openPermissions(); });

    stack->addWidget(shield, 0, Qt::AlignVCenter);
    // The text column takes a stretch of 1, so it takes the spare width and the button keeps its
    // natural size at the right.
    stack->addLayout(texts, 1);
    stack->addWidget(m_open, 0, Qt::AlignVCenter);
    // This must follow the creation of m_message, which setMessage writes to.
    setMessage(message);
}

void PermissionBanner::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString PermissionBanner::message() const
{
    return m_message->fullText();
}

void PermissionBanner::paintEvent(QPaintEvent*)
{
    // The whole rectangle gets the record red at 8% opacity behind the children.
    QPainter(this).fillRect(rect(), LW::withOpacity(LW::recRed, 0.08));
}

QCoro::Task<> PermissionBanner::openPermissions()
{
    // The client's request is awaited here, so the banner only starts it and does not read its
    // result.
    co_await m_api.openPermissions();
}
