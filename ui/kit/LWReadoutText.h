// The texts of the panel's numeric readouts. Any thread.
#pragma once

#include <QString>

// `value` through a C format with one double conversion ("%+.1f"), rounded as
// C rounds (an exact half to even), which Qt's own formatting does not.
QString lwFormatted(const char* format, double value);

// The whole-number part of `value`, cut toward zero; "--" when it has none in
// the signed 64-bit range (not finite, or too large).
QString lwWholeNumber(double value);
