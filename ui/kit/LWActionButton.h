// A plain button whose whole content is one LWAction: symbol and caption,
// highlighted when active, with an optional icon colour. The caption is also
// the accessible name. Disabled, it fades to the opacity its owner chose and
// its action never runs, not even on a programmatic click(). Holds no state of
// its own beyond what it shows: its owner passes new values through the
// setters. Main thread only.
#pragma once

#include "kit/LWPlainButton.h"

#include <QColor>

#include <functional>
#include <optional>

class LWAction;

class LWActionButton : public LWPlainButton {
    Q_OBJECT
public:
    LWActionButton(QString icon, QString label, bool active, std::optional<QColor> iconColor,
                   std::function<void()> action, QWidget* parent = nullptr);

    void setSymbol(const QString& icon);
    void setLabel(const QString& label);
    void setActive(bool active);
    // Without its caption the button shows the symbol alone, and the caption
    // as its tooltip; the accessible name stays the caption either way.
    void setCaptionShown(bool shown);
    bool captionShown() const { return m_captionShown; }

    QString symbol() const { return m_icon; }
    QString labelText() const { return m_label; }
    bool isActive() const { return m_active; }

private:
    QString m_icon;
    QString m_label;
    bool m_active;
    bool m_captionShown = true;
    std::function<void()> m_action;
    LWAction* m_view;
};
