#include "panel/ToolbarButton.h"

#include "kit/LW.h"
#include "kit/LWAction.h"

namespace {
std::optional<QColor> iconColorFor(bool isDestructive)
{
    return isDestructive ? std::optional<QColor>(LW::recRed) : std::nullopt;
}
}  // namespace

ToolbarButton::ToolbarButton(QString icon, QString label, bool isDestructive, bool isActive,
                             std::function<void()> action, QWidget* parent)
    : LWPlainButton(new LWAction(icon, label, isActive, iconColorFor(isDestructive)), parent), m_icon(std::move(icon)),
      m_label(std::move(label)), m_isDestructive(isDestructive), m_isActive(isActive), m_action(std::move(action))
{
    m_view = static_cast<LWAction*>(LWPlainButton::label());
    setAccessibleName(m_label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void ToolbarButton::setSymbol(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    m_view->setIcon(icon);
}

void ToolbarButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    m_view->setLabel(label);
    setAccessibleName(label);
    updateGeometry();
}

void ToolbarButton::setDestructive(bool isDestructive)
{
    if (isDestructive == m_isDestructive)
        return;
    m_isDestructive = isDestructive;
    m_view->setIconColor(iconColorFor(isDestructive));
}

void ToolbarButton::setActive(bool isActive)
{
    if (isActive == m_isActive)
        return;
    m_isActive = isActive;
    m_view->setActive(isActive);
}
