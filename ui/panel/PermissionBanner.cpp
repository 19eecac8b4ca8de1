#include "panel/PermissionBanner.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/PrimaryButtonLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

PermissionBanner::PermissionBanner(ApiClient& client, QString message, QWidget* parent)
    : QWidget(parent), m_api(client)
{
    auto* stack = lwHStack(this, 10, QMargins(18, 10, 18, 10));
    auto* shield = new LWSymbol(QStringLiteral("exclamationmark.shield.fill"), 14, LW::recRed);

    auto* texts = lwVStack(nullptr, 2);
    auto* title = new LWText(tr("Audio permission needed"), lwSystemFont(11, QFont::DemiBold), LW::textPrimary);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("permissionMessage"));
    m_message->setFont(lwSystemFont(9));
    // The engine's text is shown as it is, never read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, LW::textSecondary);
    m_message->setPalette(palette);
    // At most two lines: the label never grows taller than two lines of its font.
    m_message->setMaximumHeight(2 * QFontMetrics(m_message->font()).lineSpacing());
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    texts->addWidget(title, 0, Qt::AlignLeft);
    texts->addWidget(m_message);

    m_open = new LWPlainButton(primaryButtonLabel(tr("Open Settings"), 5));
    m_open->setObjectName(QStringLiteral("openSettings"));
    m_open->setAccessibleName(tr("Open Settings"));
    connect(m_open, &QAbstractButton::clicked, this, [this] { openPermissions(); });

    stack->addWidget(shield, 0, Qt::AlignVCenter);
    stack->addLayout(texts, 1);
    stack->addWidget(m_open, 0, Qt::AlignVCenter);
    setMessage(message);
}

void PermissionBanner::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString PermissionBanner::message() const
{
    return m_message->text();
}

void PermissionBanner::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), LW::withOpacity(LW::recRed, 0.08));
}

QCoro::Task<> PermissionBanner::openPermissions()
{
    co_await m_api.openPermissions();
}
