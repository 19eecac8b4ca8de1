#include "panel/ToolbarToggle.h"

#include "kit/LWAction.h"

ToolbarToggle::ToolbarToggle(QString icon, QString label, bool isOn, bool disabled, std::function<void()> action,
                             QWidget* parent)
    : LWPlainButton(new LWAction(icon, label, isOn), parent), m_icon(std::move(icon)), m_label(std::move(label)),
      m_isOn(isOn), m_disabled(disabled), m_action(std::move(action))
{
    m_view = static_cast<LWAction*>(LWPlainButton::label());
    setAccessibleName(m_label);
    setDisabledOpacity(kDisabledOpacity);
    QWidget::setDisabled(disabled);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A disabled button gets no clicks from Qt; the check keeps a
        // programmatic click() from running the action as well.
        if (!m_disabled && m_action)
            m_action();
    });
}

void ToolbarToggle::setOn(bool isOn)
{
    if (isOn == m_isOn)
        return;
    m_isOn = isOn;
    m_view->setActive(isOn);
}

void ToolbarToggle::setDisabled(bool disabled)
{
    m_disabled = disabled;
    QWidget::setDisabled(disabled);
}
