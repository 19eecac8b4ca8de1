// How assistive technology reads the kit's views. The kit's text, button,
// slider, symbol and pop-up views paint themselves, so Qt alone would read
// them as nameless fillers; one accessibility factory, installed when the
// application starts, gives each of them its role, name, description, state
// and value:
// - LWText and WrappingText: static text whose name is the whole text (also
//   where the view shows it cut).
// - LWPlainButton: a push button (checkable ones and toggles carry checked and
//   pressed; one whose label shows a check mark is checked) read as one item,
//   its label not a child. Its name is the accessible name,
//   else the caption its label shows, else its help text (tooltip); the help
//   text is its description. Pressing it is its action.
// - Sliders of our own classes (declared with Q_OBJECT, so Qt asks for their
//   own class first): a slider with its value, minimum, maximum and step,
//   named by its accessible name, else the caption linked to it, else its
//   help text.
// - LWSymbol, StatusDot: a graphic, and a status that reads as text.
// - LWPopover: a window, named after the control it hangs from.
// Views add only what their look cannot say, through the functions below.
// Changes are announced: a text that changes, a selection that moves, a
// pop-up that opens. Main thread only.
#pragma once

#include <QAccessible>

class QWidget;

// Installs the factory; every later call does nothing. Runs by itself when
// the application object is created.
void lwInstallAccessibility();

// The role a view is read with where its look does not say it (the row of
// tab headings is a page tab list, each heading a page tab). Set before the
// view is first shown.
void lwSetAccessibleRole(QWidget* view, QAccessible::Role role);

// The one chosen element of a set (the shown tab). A change is announced.
void lwSetAccessibleSelected(QWidget* view, bool selected);
bool lwAccessibleSelected(const QWidget* view);

// A button that stays on or off (a toolbar toggle): read as checked and
// pressed while on. A change is announced.
void lwSetAccessibleToggle(QWidget* button, bool on);

// The visible text that names a control without a caption of its own (the
// "In" beside a gain slider, the app's name beside its volume).
void lwSetAccessibleCaption(QWidget* control, QWidget* caption);

// The name a control is read with: its accessible name, else the text of its
// caption, else its help text.
QString lwAccessibleName(const QWidget* control);

// Announces that a view's name changed (a text view's text, a readout).
void lwAnnounceNameChange(QWidget* view);
