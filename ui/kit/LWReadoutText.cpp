/*
 * Turns readout values into text: a double through a C format, or a double's whole part, with "--"
 * outside the signed 64-bit range.
 */
#include "kit/LWReadoutText.h"

#include <cmath>
#include <cstdio>

QString lwFormatted(const char* format, double value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the untruncated length, so a longer text is cut to the 63 characters the
    // buffer holds.
    return length < 0 ? QString() : QString::fromLatin1(text, std::min<int>(length, sizeof text - 1));
}

QString lwWholeNumber(double value)
{
    const double whole = std::trunc(value);
    // 9223372036854775808.0 is 2^63: the cast below is defined only for whole values from -2^63 up
    // to just below 2^63.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return QStringLiteral("--");
    return QString::number(static_cast<qlonglong>(whole));
}
