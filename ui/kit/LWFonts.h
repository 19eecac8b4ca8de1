// Font helpers of the panel. Sizes are points, 1 pt = 1 device-independent
// pixel (converted here from the screen's logical DPI), so never set a bare
// QFont point size in a view: use lwSystemFont, lwMono or lwSerif.
// Main thread only (they ask fontconfig and Qt's font database).
//
// The three named font files are fetched at build time by scripts/fetch-fonts
// (never committed) and installed with the panel. They are registered on first
// use from, in order: the data folder relative to the program
// (<program dir>/../share/harmova/fonts for the usual layout, the same in the
// build tree), then $HARMOVA_FONT_DIR. When neither has them the fallbacks apply.
#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

enum class LWFontDesign { Default, Monospaced, Serif };

// The system font at `size` points in `weight` and `design`.
QFont lwSystemFont(qreal size, QFont::Weight weight = QFont::Normal, LWFontDesign design = LWFontDesign::Default);

// The monospaced text font: "IBMPlexMono-Regular" for the regular weight, else
// "IBMPlexMono-Medium" (the face is the weight); else the system monospaced font.
QFont lwMono(qreal size, QFont::Weight weight = QFont::Normal);

// The heading font: "InstrumentSerif-Regular" at 19 pt, else the system serif
// font at 17.48 pt.
QFont lwSerif();

// The first of the PostScript names that the font registry has, at `size`;
// nothing when none is there. Asks again on every call.
std::optional<QFont> firstAvailable(const QStringList& postScriptNames, qreal size);

// A font's size in points of this panel (the inverse of the conversion above).
qreal lwFontSize(const QFont& font);

// Registers the bundled font files (idempotent; the helpers above call it).
void lwRegisterBundledFonts();
