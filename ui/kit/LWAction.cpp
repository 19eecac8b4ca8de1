/*
 * Lays out the symbol and caption of a toolbar action. All colour comes from restyle, which
 * combines the active flag with the optional icon colour. Changing the icon or the caption keeps
 * the current colours; changing the active flag or the icon colour repaints both.
 */
#include "kit/LWAction.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

LWAction::LWAction(QString icon, QString label, bool active, std::optional<QColor> iconColor, QWidget* parent)
    : QWidget(parent), m_active(active), m_iconColor(iconColor)
{
    // The stack belongs to this widget, so layout() in setCaptionShown returns it.
    auto* stack = lwHStack(this, 4);
    m_icon = new LWSymbol(std::move(icon), 9, LW::textSecondary);
    m_label = new LWText(std::move(label), lwSystemFont(9, QFont::Medium), LW::textSecondary);
    m_icon->setObjectName(QStringLiteral("actionSymbol"));
    m_label->setObjectName(QStringLiteral("actionCaption"));
    stack->addWidget(m_icon, 0, Qt::AlignVCenter);
    stack->addWidget(m_label, 0, Qt::AlignVCenter);
    // A fixed size policy keeps the label at its natural width inside a toolbar row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
}

void LWAction::setIcon(const QString& icon)
{
    m_icon->setName(icon);
}
void LWAction::setLabel(const QString& label)
{
    m_label->setText(label);
}

void LWAction::setCaptionShown(bool shown)
{
    // Hiding the caption removes it from the layout, leaving only the symbol.
    m_label->setVisible(shown);
    // Measured again at once: the row that asked measures right after.
    layout()->invalidate();
    updateGeometry();
}

void LWAction::setActive(bool active)
{
    m_active = active;
    restyle();
}

void LWAction::setIconColor(std::optional<QColor> iconColor)
{
    m_iconColor = iconColor;
    restyle();
}

void LWAction::restyle()
{
    // An active action with a red iconColor draws a red symbol and a copperBright caption; an
    // inactive one without an icon colour draws both in textSecondary.
    const QColor text = m_active ? LW::copperBright : LW::textSecondary;
    m_icon->setColor(m_iconColor.value_or(text));
    m_label->setColor(text);
}
