/*
 * Passes everything through to LWActionButton and turns the destructive flag into its icon colour:
 * recRed when destructive, otherwise no colour override (nullopt). The flag is also kept so
 * isDestructive() can report it.
 */
#include "panel/ToolbarButton.h"

#include "kit/LW.h"

namespace {
std::optional<QColor> iconColorFor(bool isDestructive)
{
    return isDestructive ? std::optional<QColor>(LW::recRed) : std::nullopt;
}
}  // namespace

ToolbarButton::ToolbarButton(QString icon, QString label, bool isDestructive, bool isActive,
                             std::function<void()> action, QWidget* parent)
    : LWActionButton(std::move(icon), std::move(label), isActive, iconColorFor(isDestructive), std::move(action),
                     parent),
      m_isDestructive(isDestructive)
{}
