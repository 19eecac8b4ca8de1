/*
 * Turns the kit's colours into the palette and style sheet that Qt's stock widgets read, and
 * applies them to tooltips, top-level windows, menus and text fields. The process-wide part,
 * lwUsePanelLook(), runs its body only once. Every window form calls it first, so styling any
 * pop-up or menu here also sets up tooltips and the keyboard.
 */
#include "kit/LWPanelLook.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyboard.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

namespace {
// Formats a colour for a Qt style sheet, with alpha as the 0..255 integer that QColor::alpha
// gives.
QString rgba(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

}  // namespace

QPalette lwPanelPalette()
{
    QPalette p;
    // The window role gets the deep background; the other fill roles, including the tooltip base,
    // get the row colour.
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
        p.setColor(role, role == QPalette::Window ? LW::bgDeep : LW::bgRow);
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::HighlightedText})
        p.setColor(role, LW::textPrimary);
    p.setColor(QPalette::Highlight, LW::copper);
    p.setColor(QPalette::PlaceholderText, LW::textTertiary);
    // These calls set only the Disabled group, so disabled text reads dimmer while the loops above
    // cover every group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, LW::textTertiary);
    return p;
}

void lwUsePanelLook()
{
    // A function-local flag: tooltips, their font and the keyboard are installed once per process,
    // however many windows call this.
    static bool used = false;
    if (used)
        return;
    used = true;
    QToolTip::setPalette(lwPanelPalette());
    QToolTip::setFont(lwSystemFont(10));
    LWKeyboard::install();
}

void lwUsePanelLook(QWidget* window)
{
    lwUsePanelLook();
    window->setPalette(lwPanelPalette());
}

void lwStyleMenu(QMenu* menu)
{
    lwUsePanelLook(menu);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                                       "QMenu::item { padding: 3px 14px; }"
                                       "QMenu::item:selected { background: %4; }")
                            .arg(rgba(LW::bgDeep), rgba(LW::textPrimary), rgba(LW::border), rgba(LW::copper)));
}

void lwStyleTextField(QLineEdit* field, const QColor& placeholder)
{
    QPalette palette = field->palette();
    // A transparent base lets the field sit on its view's own background instead of drawing a
    // filled box.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, LW::textPrimary);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Highlight, LW::withOpacity(LW::copper, 0.5));
    field->setPalette(palette);
}

void lwMakeTransparent(QWidget* widget)
{
    // Both are needed: auto-fill off stops Qt filling the widget with Window, and transparent Base
    // and Window cover widgets that fill from the palette themselves.
    widget->setAutoFillBackground(false);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    widget->setPalette(palette);
}
