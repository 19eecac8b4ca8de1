/*
 * Reads the render switches from the raw argument list. parse takes the first --render-screenshots
 * that has an argument after it as a one-picture request for that folder. Otherwise it needs the
 * first --render-frames followed by three arguments, and passes the count and rate to two strict
 * parsers that reject any text they cannot read to its end, so "10x" or " 30" means the normal
 * start.
 */
#include "app/RenderRequest.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// Base-10 with an optional sign, digits only, the whole text, no overflow.
std::optional<std::int64_t> parseCount(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checked before multiplying: value*10 - digit must not fall below min. For "123" value
        // goes 0, -1, -12, -123 and is then negated to 123.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The positive of min does not fit, so "9223372036854775808" without a minus is refused
        // while "-9223372036854775808" is kept.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// A floating-point number in the C locale, the whole text, no leading blank.
std::optional<double> parseRate(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod_l would skip leading blanks itself, so they are refused here to keep the text whole.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // Read in the C locale, so "2.5" means two and a half whatever the user's locale uses as a
    // decimal mark; created once and kept for the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<RenderRequest> RenderRequest::parse(const QStringList& arguments)
{
    const qsizetype shots = arguments.indexOf(QStringLiteral("--render-screenshots"));
    if (shots >= 0 && shots + 1 < arguments.size())
        return RenderRequest{arguments[shots + 1], 1, 1.0};

    const qsizetype frames = arguments.indexOf(QStringLiteral("--render-frames"));
    // frames + 3 must be a valid index: the folder, the count and the rate must all follow the
    // switch.
    if (frames < 0 || frames + 3 >= arguments.size())
        return std::nullopt;
    const auto count = parseCount(arguments[frames + 2]);
    const auto rate = parseRate(arguments[frames + 3]);
    // !(*rate > 0) also refuses a NaN rate, which fails every comparison.
    if (!count || !rate || *count < 1 || !(*rate > 0))
        return std::nullopt;
    return RenderRequest{arguments[frames + 1], *count, *rate};
}
