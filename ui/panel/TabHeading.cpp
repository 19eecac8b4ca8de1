/*
 * Builds the two-heading tab row and keeps each heading's colour, selected state and focus policy
 * in step with m_tab. A click or an arrow key goes through ask(), which hands the choice to the
 * owner's callback and then restyles if the row still exists. The owner confirms a choice by
 * calling setTab, which restyles again. restyle() dereferences both buttons and both texts, so the
 * constructor builds them before its first call.
 */
#include "panel/TabHeading.h"

#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"

#include <QKeyEvent>
#include <QPointer>

TabHeading::TabHeading(MainTab tab, std::function<void(MainTab)> onSelect, QWidget* parent)
    : QWidget(parent), m_tab(tab), m_onSelect(std::move(onSelect))
{
    lwSetAccessibleRole(this, QAccessible::PageTabList);
    auto* stack = lwHStack(this, 14);
    // The lambda writes the new LWText into the caller's pointer through the reference, so
    // m_mixerText and m_effectsText are set as each button is built.
    auto makeButton = [this, stack](MainTab which, const QString& title, LWText*& text) {
        text = new LWText(title, lwSerif(), LW::textTertiary);
        auto* button = new LWPlainButton(text);
        button->setAccessibleName(title);
        lwSetAccessibleRole(button, QAccessible::PageTab);
        connect(button, &QAbstractButton::clicked, this, [this, which] { ask(which); });
        stack->addWidget(button, 0, Qt::AlignBaseline);
        return button;
    };
    m_mixerButton = makeButton(MainTab::mixer, tr("App Mixer"), m_mixerText);
    m_effectsButton = makeButton(MainTab::effects, tr("Effects"), m_effectsText);
    stack->addStretch(1);
    restyle();
}

void TabHeading::ask(MainTab which)
{
    // Selecting may replace the page this row sits on.
    QPointer<TabHeading> self(this);
    // restyle afterwards reapplies the look from m_tab, whatever the owner did: if it declined,
    // the old tab stays highlighted and selected.
    if (m_onSelect)
        m_onSelect(which);
    // The QPointer turns null if the callback destroyed this row, so a deleted widget is never
    // restyled.
    if (self)
        restyle();
}

void TabHeading::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Left always means the mixer and Right the effects. A press toward the tab already shown
        // asks nothing but is still accepted, so it does not reach the parent.
        const MainTab which = event->key() == Qt::Key_Left ? MainTab::mixer : MainTab::effects;
        if (which != m_tab)
            ask(which);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabHeading::setTab(MainTab tab)
{
    m_tab = tab;
    restyle();
}

LWPlainButton* TabHeading::button(MainTab tab) const
{
    return tab == MainTab::mixer ? m_mixerButton : m_effectsButton;
}

LWText* TabHeading::text(MainTab tab) const
{
    return tab == MainTab::mixer ? m_mixerText : m_effectsText;
}

void TabHeading::restyle()
{
    for (MainTab which : {MainTab(MainTab::mixer), MainTab(MainTab::effects)}) {
        const bool shown = which == m_tab;
        text(which)->setColor(shown ? LW::textPrimary : LW::textTertiary);
        lwSetAccessibleSelected(button(which), shown);
        // Only the shown heading takes Tab focus, which makes the row a single Tab stop; the other
        // heading still takes focus on click.
        button(which)->setFocusPolicy(shown ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
