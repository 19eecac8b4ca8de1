/*
 * Turns an LWAction label into a clickable toolbar button. It keeps its own copies of the symbol,
 * the caption and the active flag, so setters that pass an unchanged value do nothing. The
 * caption's visibility also decides the tooltip: the caption text is shown as a tooltip only when
 * the caption itself is hidden.
 */
#include "kit/LWActionButton.h"

#include "kit/LWAction.h"

LWActionButton::LWActionButton(QString icon, QString label, bool active, std::optional<QColor> iconColor,
                               std::function<void()> action, QWidget* parent)
    : LWPlainButton(new LWAction(icon, label, active, iconColor), parent), m_icon(std::move(icon)),
      m_label(std::move(label)), m_active(active), m_action(std::move(action))
{
    // The label is the LWAction built in the initialiser, so the cast matches what was passed to
    // LWPlainButton.
    m_view = static_cast<LWAction*>(LWPlainButton::label());
    // The caption becomes the accessible name, so the button stays named even when only its symbol
    // shows.
    setAccessibleName(m_label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Qt sends a disabled button no clicks; the check keeps a programmatic
        // click() from running the action as well.
        if (isEnabled() && m_action)
            m_action();
    });
}

void LWActionButton::setSymbol(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    m_view->setIcon(icon);
}

void LWActionButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    m_view->setLabel(label);
    setAccessibleName(label);
    // The tooltip tracks the new caption only while the caption is hidden; while it is shown, the
    // tooltip stays empty.
    if (!m_captionShown)
        setToolTip(label);
    // A different caption can change the button's width.
    updateGeometry();
}

void LWActionButton::setCaptionShown(bool shown)
{
    if (shown == m_captionShown)
        return;
    m_captionShown = shown;
    m_view->setCaptionShown(shown);
    // Example: once the caption is hidden, the button's only visible text is its tooltip, which
    // carries the caption.
    setToolTip(shown ? QString() : m_label);
    updateGeometry();
}

void LWActionButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Changes only the colours; the accessible toggle state is not touched here.
    m_view->setActive(active);
}
