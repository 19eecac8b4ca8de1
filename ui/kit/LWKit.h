// The view kit: the palette, fonts, stacks, symbols, the pop-up binding and the
// shared pieces every view of the panel is built from. Including this header
// brings the common ones. Main thread only, like every view.
//
// How the panel's views are built (every view in ui/racks, ui/menus and ui/panel
// follows these rules):
// - One widget class per view, named after the view. Constructor: the engine
//   client as `ApiClient& client` (only if the view needs it), then the view's
//   fields in their documented order, then `QWidget* parent = nullptr`.
// - Stacks are QHBoxLayout/QVBoxLayout with the view's spacing and insets
//   (LWStacks.h); sizes are points and 1 pt = 1 device-independent pixel; fonts
//   come from LWFonts.h (never a bare QFont point size), colours from LW.
// - View-local state is member state. A view that observes the client connects
//   to exactly the change signals of the properties it shows, and repaints only
//   the widgets that show them (meters arrive 30 times a second).
// - Values handed down by a parent arrive through setters that update only what
//   changed; lists keyed by a record identity use LWKeyedRows so each row keeps
//   its widget and local state while its key stays listed.
// - Buttons are LWPlainButton around a label widget; help texts are tooltips,
//   accessibility labels accessible names. Pop-ups: LWPopoverBinding;
//   stock Qt pieces (menus, sliders, scroll areas) take their look from
//   LWPanelLook.h and LWScrollArea.h, never from a colour or style sheet of
//   their own; a view on the black background derives from LWSurface.
// - An action that talks to the engine starts a member coroutine returning
//   QCoro::Task<> (dropped, it still runs to completion); after every co_await
//   it checks a QPointer to `this` before touching the view again.
#pragma once

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPanelLook.h"
#include "kit/LWPopoverBinding.h"
#include "kit/LWStacks.h"
