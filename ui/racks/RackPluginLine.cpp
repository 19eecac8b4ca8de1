/*
 * One line of a rack's plug-in chain: bypass icon, name, format badge, and edit, move and remove
 * buttons. Every button goes through callOnClick, which calls one member of Callbacks by
 * pointer-to-member, looked up in m_callbacks at click time, so the struct can be replaced after
 * the buttons are wired. setPlugin restyles only on a changed record, and setEdges only enables or
 * disables the two move buttons.
 */
#include "racks/RackPluginLine.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

RackPluginLine::RackPluginLine(PluginInfo plugin, bool isFirst, bool isLast, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_plugin(std::move(plugin)), m_callbacks(std::move(callbacks))
{
    auto* stack = lwHStack(this, 5);

    m_bypassIcon = new LWSymbol(QStringLiteral("puzzlepiece.extension.fill"), 8, LW::copperBright);
    m_bypass = new LWPlainButton(m_bypassIcon);
    m_bypass->setObjectName(QStringLiteral("bypass"));
    callOnClick(m_bypass, &Callbacks::onBypass);

    m_nameText = new LWText(QString(), lwSystemFont(9), LW::textSecondary);
    m_nameText->setObjectName(QStringLiteral("pluginNameText"));
    m_nameText->setElideMode(Qt::ElideMiddle);
    m_name = new LWPlainButton(m_nameText);
    m_name->setObjectName(QStringLiteral("pluginName"));
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setToolTip(tr("Open the plugin's window"));
    // Clicking the name and clicking the edit button both call onEdit.
    callOnClick(m_name, &Callbacks::onEdit);

    m_badge = new LWText(QString(), lwSystemFont(7, QFont::Medium, LWFontDesign::Monospaced), LW::textTertiary);
    m_badge->setObjectName(QStringLiteral("formatBadge"));

    m_edit =
        lineButton(QStringLiteral("slider.horizontal.3"), tr("Open the plugin's window"), false, &Callbacks::onEdit);
    // isFirst disables move-up and isLast disables move-down from the start; setEdges changes them
    // later.
    m_up = lineButton(QStringLiteral("chevron.up"), tr("Move earlier"), isFirst, &Callbacks::onMoveUp);
    m_down = lineButton(QStringLiteral("chevron.down"), tr("Move later"), isLast, &Callbacks::onMoveDown);
    m_edit->setObjectName(QStringLiteral("openEditor"));
    m_up->setObjectName(QStringLiteral("moveUp"));
    m_down->setObjectName(QStringLiteral("moveDown"));

    m_remove = new LWPlainButton(new LWSymbol(QStringLiteral("xmark.circle.fill"), 9, LW::textTertiary));
    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setToolTip(tr("Remove this plugin"));
    m_remove->setAccessibleName(tr("Remove this plugin"));
    callOnClick(m_remove, &Callbacks::onRemove);

    stack->addWidget(m_bypass, 0, Qt::AlignVCenter);
    stack->addWidget(m_name, 0, Qt::AlignVCenter);
    stack->addWidget(m_badge, 0, Qt::AlignVCenter);
    lwFlexibleSpace(stack, 4);
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down),
                       static_cast<QWidget*>(m_remove)})
        stack->addWidget(w, 0, Qt::AlignVCenter);
    // The name gives way first: it is cut in its middle while the badge and
    // the buttons keep their room.
    stack->setStretch(1, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // restyle fills the name, badge, colours and help texts from m_plugin; without it the texts
    // would start empty.
    restyle();
}

LWPlainButton* RackPluginLine::lineButton(const QString& symbol, const QString& help, bool disabled, Callback callback)
{
    auto* icon = new LWSymbol(symbol, 8, LW::textSecondary);
    // The icon and the button are both fixed at 14 points, so the four trailing buttons line up.
    icon->setFixedSize(14, 14);
    auto* button = new LWPlainButton(icon);
    button->setFixedSize(14, 14);
    button->setDisabledOpacity(0.3);
    button->setEnabled(!disabled);
    button->setToolTip(help);
    button->setAccessibleName(help);
    callOnClick(button, callback);
    return button;
}

void RackPluginLine::callOnClick(LWPlainButton* button, Callback callback)
{
    // The lambda copies the member pointer and reads m_callbacks on each click; an empty
    // std::function is skipped rather than called.
    connect(button, &QAbstractButton::clicked, this, [this, callback] {
        if (m_callbacks.*callback)
            (m_callbacks.*callback)();
    });
}

void RackPluginLine::setPlugin(const PluginInfo& plugin)
{
    // An equal record returns early, so an unchanged plug-in causes no restyle.
    if (plugin == m_plugin)
        return;
    m_plugin = plugin;
    restyle();
}

void RackPluginLine::setEdges(bool isFirst, bool isLast)
{
    m_up->setEnabled(!isFirst);
    m_down->setEnabled(!isLast);
}

QString RackPluginLine::badgeText(const QString& format)
{
    // "AudioUnit" is shortened to "AU"; any other format is shown as it comes.
    return format == QLatin1String("AudioUnit") ? QStringLiteral("AU") : format;
}

void RackPluginLine::restyle()
{
    // A bypassed plug-in greys both its icon and its name, and the tooltip and accessible name
    // describe what a click will do next.
    const bool bypassed = m_plugin.bypassed;
    m_bypassIcon->setColor(bypassed ? LW::textTertiary : LW::copperBright);
    const QString bypassHelp = bypassed ? tr("Turn this plugin on") : tr("Bypass this plugin");
    m_bypass->setToolTip(bypassHelp);
    m_bypass->setAccessibleName(bypassHelp);
    m_nameText->setText(m_plugin.name);
    m_nameText->setColor(bypassed ? LW::textTertiary : LW::textSecondary);
    m_name->setAccessibleName(m_plugin.name);
    m_badge->setText(badgeText(m_plugin.format));
}
