// The label of a toolbar action: a symbol and a caption, highlighted when
// active. A label, not a button: put it in an LWPlainButton. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class LWSymbol;
class LWText;

class LWAction : public QWidget {
    Q_OBJECT
public:
    LWAction(QString icon, QString label, bool active, std::optional<QColor> iconColor = std::nullopt,
             QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    void setLabel(const QString& label);
    void setActive(bool active);
    void setIconColor(std::optional<QColor> iconColor);
    // Symbol only, for a row with no room for the caption.
    void setCaptionShown(bool shown);
    bool active() const { return m_active; }

private:
    void restyle();
    LWSymbol* m_icon;
    LWText* m_label;
    bool m_active;
    std::optional<QColor> m_iconColor;
};
