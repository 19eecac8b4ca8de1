#include "engine/JsonReader.h"

#include <QString>

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Bytes that stand for themselves inside a string: printable ASCII but the
// quote and the backslash.
constexpr std::array<bool, 256> plainStringBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[std::size_t(c)] = c != '"' && c != '\\';
    return table;
}();

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at `at` (the caller checked they are there), or -1.
int codeUnit(const unsigned char* at)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(at[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A number literal in its parts, as the reader found them.
struct NumberText {
    std::string_view literal;
    bool negative = false;
    std::string_view whole;  // digits before the point
    std::string_view fraction;  // digits after it, if any
    bool hasExponent = false;
    long long exponent = 0;  // saturated far beyond any floating-point range
};

// The power of ten of a literal's leading non-zero digit (2 for 123.4, -3 for
// 0.00123, 307 for 1.5e307); nothing when every digit is zero.
std::optional<long long> leadingPower(const NumberText& n)
{
    // JSON allows no leading zeros: a whole part other than "0" starts non-zero.
    if (n.whole != "0")
        return n.exponent + static_cast<long long>(n.whole.size()) - 1;
    const auto first = n.fraction.find_first_not_of('0');
    if (first == std::string_view::npos)
        return std::nullopt;
    return n.exponent - static_cast<long long>(first) - 1;
}

// Whether the value is finite as a long double. The replies were always read
// with that line: 1e309 reads as the largest double, 1e5000 refuses the reply.
bool fitsLongDouble(const NumberText& n)
{
    constexpr int largestPower = LDBL_MAX_10_EXP;  // LDBL_MAX is 1.19e4932
    if (static_cast<long long>(n.whole.size()) + n.exponent < largestPower)
        return true;  // every number any engine writes
    const std::optional<long long> power = leadingPower(n);
    if (!power || *power < largestPower)
        return true;
    if (*power > largestPower)
        return false;
    // On the boundary the digits decide. strtold reads the locale's decimal
    // point, so give it the digits whole and move the point into the exponent.
    std::string digits(n.whole);
    digits += n.fraction;
    digits += 'e';
    digits += std::to_string(n.exponent - static_cast<long long>(n.fraction.size()));
    return std::isfinite(std::strtold(digits.c_str(), nullptr));
}

// The exact value of a literal that is a whole number within int64, however
// written (2.0, 1e2, 9223372036854775807.0); nothing otherwise. The value is
// digits x 10^exponent; it is whole when, once the digits' trailing zeros move
// into the exponent, the exponent is not negative.
std::optional<std::int64_t> exactWhole(const NumberText& n)
{
    std::string digits(n.whole);
    digits += n.fraction;
    long long exponent = n.exponent - static_cast<long long>(n.fraction.size());
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;  // 0, -0, 0.000, 0e5
    digits.erase(0, first);
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent < 0)
        return std::nullopt;  // a fraction remains
    if (static_cast<long long>(digits.size()) + exponent > 19)
        return std::nullopt;  // more than 19 digits is beyond int64
    digits.append(std::size_t(exponent), '0');
    unsigned __int128 magnitude = 0;
    for (const char c : digits)
        magnitude = magnitude * 10 + unsigned(c - '0');
    const unsigned __int128 limit = n.negative ? (unsigned __int128)INT64_MAX + 1 : (unsigned __int128)INT64_MAX;
    if (magnitude > limit)
        return std::nullopt;
    return n.negative ? std::int64_t(-(__int128)magnitude) : std::int64_t(magnitude);
}

// The nearest double; beyond the largest double the largest double, never
// infinity: infinity would reach the views' arithmetic and make a change body
// that cannot be sent.
double nearestDouble(const NumberText& n)
{
    double value = 0;
    const char* end = n.literal.data() + n.literal.size();
    const auto [at, error] = std::from_chars(n.literal.data(), end, value);
    if (error == std::errc::result_out_of_range) {
        const bool negative = n.literal.front() == '-';
        const std::optional<long long> power = leadingPower(n);
        if (!power || *power < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -DBL_MAX : DBL_MAX;
    }
    return value;
}

// Moves what a closing container collected on the scratch stack (from
// `first` on) into its own vector, allocated once at its exact size.
template<typename T> void takeTail(std::vector<T>& scratch, std::size_t first, std::vector<T>& into)
{
    const auto from = scratch.begin() + std::ptrdiff_t(first);
    into.reserve(scratch.size() - first);
    into.insert(into.end(), std::make_move_iterator(from), std::make_move_iterator(scratch.end()));
    scratch.erase(from, scratch.end());
}

}  // namespace

JsonReader::JsonReader(QByteArrayView text)
    : m_at(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_at + text.size())
{}

std::optional<JsonValue> JsonReader::read()
{
    // A byte order mark is tolerated at the very start, before any whitespace.
    if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
        m_at += 3;
    JsonValue root;
    if (!value(root, 0))
        return std::nullopt;
    skipWhitespace();
    if (m_at != m_end)
        return std::nullopt;
    return root;
}

void JsonReader::skipWhitespace()
{
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

// `depth` is the number of containers around the value.
bool JsonReader::value(JsonValue& out, int depth)
{
    skipWhitespace();
    if (m_at == m_end || ++m_values > JsonValue::maxValues)
        return false;
    switch (*m_at) {
    case '{':
        return depth < JsonValue::maxDepth && object(out, depth + 1);
    case '[':
        return depth < JsonValue::maxDepth && array(out, depth + 1);
    case '"': {
        std::string_view text;
        bool ascii = true;
        if (!string(text, ascii))
            return false;
        const auto size = qsizetype(text.size());
        out.m_value.emplace<QString>(ascii ? QString::fromLatin1(text.data(), size)
                                           : QString::fromUtf8(text.data(), size));
        return true;
    }
    case 't':
        if (!literal("true"))
            return false;
        out.m_value = true;
        return true;
    case 'f':
        if (!literal("false"))
            return false;
        out.m_value = false;
        return true;
    case 'n':
        return literal("null");  // out is null already
    default:
        return number(out);
    }
}

bool JsonReader::array(JsonValue& out, int depth)
{
    ++m_at;  // [
    skipWhitespace();
    if (m_at < m_end && *m_at == ']') {
        ++m_at;
        out.m_value.emplace<JsonValue::Array>();
        return true;
    }
    const std::size_t first = m_elements.size();
    for (;;) {
        JsonValue element;
        if (!value(element, depth))
            return false;
        m_elements.push_back(std::move(element));
        skipWhitespace();
        if (m_at == m_end)
            return false;
        const unsigned char c = *m_at++;
        if (c == ']')
            break;
        if (c != ',')
            return false;
    }
    takeTail(m_elements, first, out.m_value.emplace<JsonValue::Array>());
    return true;
}

bool JsonReader::object(JsonValue& out, int depth)
{
    ++m_at;  // {
    skipWhitespace();
    if (m_at < m_end && *m_at == '}') {
        ++m_at;
        out.m_value.emplace<JsonValue::Object>();
        return true;
    }
    const std::size_t first = m_members.size();
    for (;;) {
        skipWhitespace();
        if (m_at == m_end || *m_at != '"')
            return false;
        JsonValue::Member member;
        std::string_view key;
        bool ascii = true;
        if (!string(key, ascii))
            return false;
        member.key.assign(key);
        skipWhitespace();
        if (m_at == m_end || *m_at != ':')
            return false;
        ++m_at;
        if (!value(member.value, depth))
            return false;
        m_members.push_back(std::move(member));
        skipWhitespace();
        if (m_at == m_end)
            return false;
        const unsigned char c = *m_at++;
        if (c == '}')
            break;
        if (c != ',')
            return false;
    }
    takeTail(m_members, first, out.m_value.emplace<JsonValue::Object>());
    return true;
}

bool JsonReader::literal(std::string_view word)
{
    if (std::size_t(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0)
        return false;
    m_at += word.size();
    return true;
}

bool JsonReader::number(JsonValue& out)
{
    const unsigned char* start = m_at;
    const auto text = [](const unsigned char* from, const unsigned char* to) {
        return std::string_view(reinterpret_cast<const char*>(from), std::size_t(to - from));
    };
    const bool negative = *m_at == '-';
    if (negative)
        ++m_at;
    if (m_at == m_end || !isDigit(*m_at))
        return false;
    const unsigned char* whole = m_at;
    if (*m_at == '0')
        ++m_at;
    else
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    NumberText n;
    n.negative = negative;
    n.whole = text(whole, m_at);
    bool fractionIsZero = true;
    if (m_at < m_end && *m_at == '.') {
        const unsigned char* fraction = ++m_at;
        while (m_at < m_end && isDigit(*m_at))
            fractionIsZero &= *m_at++ == '0';
        if (m_at == fraction)
            return false;
        n.fraction = text(fraction, m_at);
    }
    const bool hasPoint = !n.fraction.empty();
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        ++m_at;
        const bool negativeExponent = m_at < m_end && *m_at == '-';
        if (m_at < m_end && (*m_at == '-' || *m_at == '+'))
            ++m_at;
        const unsigned char* digits = m_at;
        while (m_at < m_end && isDigit(*m_at))
            n.exponent = std::min(n.exponent * 10 + (*m_at++ - '0'), 1'000'000'000LL);
        if (m_at == digits)
            return false;
        if (negativeExponent)
            n.exponent = -n.exponent;
        n.hasExponent = true;
    }
    n.literal = text(start, m_at);

    auto& number = out.m_value.emplace<JsonValue::Number>();
    if (!hasPoint && !n.hasExponent && n.whole.size() <= 19) {
        // Nineteen digits always fit 64 unsigned bits.
        std::uint64_t magnitude = 0;
        for (const char c : n.whole)
            magnitude = magnitude * 10 + std::uint64_t(c - '0');
        const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
        if (magnitude <= limit) {
            number.isWhole = true;
            number.whole = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
            number.nearest = double(number.whole);
        } else {
            number.nearest = negative ? -double(magnitude) : double(magnitude);
        }
        return true;
    }
    if (!fitsLongDouble(n))
        return false;
    number.nearest = nearestDouble(n);
    // Most floats carry a fraction and no exponent: not whole, no need to look
    // closer. Whole literals of more than nineteen digits are beyond int64.
    if (hasPoint && !n.hasExponent && !fractionIsZero)
        return true;
    if (!hasPoint && !n.hasExponent)
        return true;
    if (const auto whole = exactWhole(n)) {
        number.isWhole = true;
        number.whole = *whole;
    }
    return true;
}

// Reads the string whose opening quote is at m_at. `text` then views its
// content unescaped: in the input when it holds no escape, else in
// m_unescaped. `ascii` turns false when any character is beyond ASCII.
bool JsonReader::string(std::string_view& text, bool& ascii)
{
    const unsigned char* start = ++m_at;
    const unsigned char* run = start;  // not yet copied to m_unescaped
    bool escaped = false;
    for (;;) {
        while (m_at < m_end && plainStringBytes[*m_at])
            ++m_at;
        if (m_at == m_end)
            return false;
        const unsigned char c = *m_at;
        if (c == '"') {
            if (escaped) {
                m_unescaped.append(reinterpret_cast<const char*>(run), std::size_t(m_at - run));
                text = m_unescaped;
            } else {
                text = std::string_view(reinterpret_cast<const char*>(start), std::size_t(m_at - start));
            }
            ++m_at;
            return true;
        }
        if (c == '\\') {
            if (!escaped) {
                m_unescaped.clear();
                escaped = true;
            }
            m_unescaped.append(reinterpret_cast<const char*>(run), std::size_t(m_at - run));
            if (!escape(ascii))
                return false;
            run = m_at;
            continue;
        }
        if (c < 0x20 || !utf8Sequence())
            return false;
        ascii = false;
    }
}

// Reads the escape at m_at into m_unescaped.
bool JsonReader::escape(bool& ascii)
{
    if (m_end - m_at < 2)
        return false;
    char plain = 0;
    switch (m_at[1]) {
    case '"':
        plain = '"';
        break;
    case '\\':
        plain = '\\';
        break;
    case '/':
        plain = '/';
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u':
        break;
    default:
        return false;
    }
    if (plain) {
        m_unescaped += plain;
        m_at += 2;
        return true;
    }
    if (m_end - m_at < 6)
        return false;
    const int unit = codeUnit(m_at + 2);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
        return false;  // not hex, or the second half of a pair without a first
    char32_t c = char32_t(unit);
    m_at += 6;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The first half of a pair: the second must follow at once.
        if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u')
            return false;
        const int low = codeUnit(m_at + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            return false;
        c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
        m_at += 6;
    }
    if (c >= 0x80)
        ascii = false;
    appendUtf8(m_unescaped, c);
    return true;
}

// Steps over one well-formed UTF-8 sequence of two to four bytes at m_at: no
// overlong form, no encoded surrogate, nothing beyond U+10FFFF.
bool JsonReader::utf8Sequence()
{
    const unsigned char lead = *m_at;
    int length = 0;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    if (m_end - m_at < length || m_at[1] < low || m_at[1] > high)
        return false;
    for (int i = 2; i < length; ++i)
        if (m_at[i] < 0x80 || m_at[i] > 0xBF)
            return false;
    m_at += length;
    return true;
}
