// The panel's dark look for what Qt draws itself: stock widgets, pop-up
// windows, menus and tooltips. A pop-up is a window of its own and inherits
// nothing from the panel, so every window the kit opens takes it from here.
// Main thread only.
#pragma once

#include <QPalette>
#include <QString>

class QLineEdit;
class QMenu;
class QWidget;

// The palette colours in the roles Qt's stock widgets read, on a black window.
QPalette lwPanelPalette();

// Gives tooltips the panel's palette and font, and the application the
// panel's keyboard (LWKeyboard). Idempotent; the root view and every pop-up
// call it, so no view needs to.
void lwUsePanelLook();

// A top-level window of the panel (a pop-up, a menu) in the panel's palette.
void lwUsePanelLook(QWidget* window);

// A drop-down menu in the panel's look: palette, one style sheet for all.
void lwStyleMenu(QMenu* menu);

// A frameless text field on its view's own background: no fill, the text in
// the primary colour, the selection in copper, the placeholder in `placeholder`.
void lwStyleTextField(QLineEdit* field, const QColor& placeholder);

// A widget that draws nothing behind its children (a list on a pop-up).
void lwMakeTransparent(QWidget* widget);
