// The row of tab headings ("App Mixer", "Effects") in the heading font: the
// shown tab in the primary text colour, the other in the tertiary one. The
// row is read as a page tab list, the shown tab's heading alone as selected.
// A press asks the owner to select that tab; the owner decides and calls setTab.
// The row is one stop for Tab, on the shown tab; there Left and Right ask
// for the tab on that side.
// Main thread only.
#pragma once

#include "panel/MainTab.h"

#include <QWidget>

#include <functional>

class LWPlainButton;
class LWText;

class TabHeading : public QWidget {
    Q_OBJECT
public:
    TabHeading(MainTab tab, std::function<void(MainTab)> onSelect, QWidget* parent = nullptr);

    void setTab(MainTab tab);
    MainTab tab() const { return m_tab; }

    LWPlainButton* button(MainTab tab) const;
    LWText* text(MainTab tab) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    void ask(MainTab which);

    MainTab m_tab;
    std::function<void(MainTab)> m_onSelect;
    LWPlainButton* m_mixerButton = nullptr;
    LWPlainButton* m_effectsButton = nullptr;
    LWText* m_mixerText = nullptr;
    LWText* m_effectsText = nullptr;
};
