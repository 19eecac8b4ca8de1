#include "engine/JsonReader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using simdjson::SUCCESS;

// ---- Number literals --------------------------------------------------------

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number literal in its parts.
struct NumberText {
    std::string_view literal;
    bool negative = false;
    std::string_view whole;  // digits before the point
    std::string_view fraction;  // digits after it, if any
    bool hasExponent = false;
    long long exponent = 0;  // saturated far beyond any floating-point range
};

// Splits a literal by the JSON number grammar; nothing when it is not one.
std::optional<NumberText> split(std::string_view literal)
{
    NumberText n;
    n.literal = literal;
    std::size_t at = 0;
    const std::size_t end = literal.size();
    n.negative = at < end && literal[at] == '-';
    if (n.negative)
        ++at;
    const std::size_t whole = at;
    if (at == end || !isDigit(literal[at]))
        return std::nullopt;
    if (literal[at] == '0')
        ++at;
    else
        while (at < end && isDigit(literal[at]))
            ++at;
    n.whole = literal.substr(whole, at - whole);
    if (at < end && literal[at] == '.') {
        const std::size_t fraction = ++at;
        while (at < end && isDigit(literal[at]))
            ++at;
        if (at == fraction)
            return std::nullopt;
        n.fraction = literal.substr(fraction, at - fraction);
    }
    if (at < end && (literal[at] == 'e' || literal[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < end && literal[at] == '-';
        if (at < end && (literal[at] == '-' || literal[at] == '+'))
            ++at;
        const std::size_t digits = at;
        while (at < end && isDigit(literal[at]))
            n.exponent = std::min(n.exponent * 10 + (literal[at++] - '0'), 1'000'000'000LL);
        if (at == digits)
            return std::nullopt;
        if (negativeExponent)
            n.exponent = -n.exponent;
        n.hasExponent = true;
    }
    if (at != end)
        return std::nullopt;
    return n;
}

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

// Whether the value is finite as a long double: 1e309 reads as the largest
// double, 1e5000 refuses the reply.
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
// written; nothing otherwise. The value is digits x 10^exponent; it is whole
// when, once the digits' trailing zeros move into the exponent, the exponent
// is not negative.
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
        const std::optional<long long> power = leadingPower(n);
        if (!power || *power < 0)
            return n.negative ? -0.0 : 0.0;
        return n.negative ? -DBL_MAX : DBL_MAX;
    }
    return value;
}

// A literal of the JSON grammar within the range of long double, in its
// parts. Every Double field, and every number that is no plain int64, is read
// through this and nearestDouble, the one conversion.
std::optional<NumberText> readableNumber(std::string_view literal)
{
    std::optional<NumberText> n = split(literal);
    if (n && !fitsLongDouble(*n))
        return std::nullopt;
    return n;
}

// ---- Parsers ----------------------------------------------------------------

// Replies up to this size share their thread's parser, which keeps the
// capacity it grew to; a larger one gets a parser of its own, freed after it.
constexpr std::size_t sharedParserBytes = 1024 * 1024;

}  // namespace

bool JsonReader::parse(QByteArrayView text, DocumentBody body, void* context)
{
    // A byte-order mark may come first, before any whitespace.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.size() >= 3 && std::memcmp(text.data(), byteOrderMark.data(), 3) == 0)
        text = text.sliced(3);
    const std::size_t size = std::size_t(text.size());
    const bool shared = size <= sharedParserBytes;

    // simdjson reads up to SIMDJSON_PADDING bytes past the end of the text.
    thread_local std::vector<char> sharedBuffer;
    std::vector<char> ownBuffer;
    std::vector<char>& buffer = shared ? sharedBuffer : ownBuffer;
    if (buffer.size() < size + simdjson::SIMDJSON_PADDING)
        buffer.resize(size + simdjson::SIMDJSON_PADDING);
    if (size)
        std::memcpy(buffer.data(), text.data(), size);

    thread_local simdjson::ondemand::parser sharedParser;
    std::unique_ptr<simdjson::ondemand::parser> ownParser;
    if (!shared)
        ownParser = std::make_unique<simdjson::ondemand::parser>();
    simdjson::ondemand::parser& parser = shared ? sharedParser : *ownParser;

    simdjson::ondemand::document document;
    if (parser.iterate(buffer.data(), size, buffer.size()).get(document) != SUCCESS)
        return false;
    return body(document, buffer.data() + size, context);
}

bool JsonReader::read(QByteArrayView text, Sink& sink)
{
    return withDocument(text, [&](JsonReader& reader, simdjson::ondemand::document& document) {
        Kind type;
        if (document.type().get(type) != SUCCESS)
            return false;
        if (type != Kind::object && type != Kind::array)
            return reader.rootScalar(type, sink);
        Value value;
        if (document.get_value().get(value) != SUCCESS)
            return false;
        return reader.visit(value, 0, sink) && atEnd(document);
    });
}

// simdjson reads a scalar at the root through the document alone, and judges
// a literal there by the byte after the text, which is whatever the reused
// buffer held. Literals and numbers are judged from their own token instead.
bool JsonReader::rootScalar(Kind type, Sink& sink)
{
    ++m_values;
    if (type == Kind::string) {
        std::string_view value;
        if (m_document.get_string().get(value) != SUCCESS)
            return false;
        sink.string(text(value));
        return atEnd(m_document);
    }
    const std::optional<std::string_view> token = rootToken();
    if (!token)
        return false;
    switch (type) {
    case Kind::null:
        if (*token != "null")
            return false;
        sink.null();
        return true;
    case Kind::boolean:
        if (*token != "true" && *token != "false")
            return false;
        sink.boolean(*token == "true");
        return true;
    case Kind::number: {
        const std::optional<Number> number = parseNumber(*token);
        if (!number)
            return false;
        sink.number(*number);
        return true;
    }
    default:
        return false;
    }
}

std::optional<std::string_view> JsonReader::rootToken()
{
    // The raw token runs to the end of the text when it is the text's only one.
    std::string_view token;
    if (m_document.raw_json_token().get(token) != SUCCESS || token.data() + token.size() != m_textEnd)
        return std::nullopt;
    while (!token.empty() && isWhitespace(token.back()))
        token.remove_suffix(1);
    return token;
}

bool JsonReader::null(Value& value)
{
    bool isNull = false;
    return value.is_null().get(isNull) == SUCCESS && isNull;
}

bool JsonReader::number(Value& value, Number& out)
{
    const std::string_view literal = token(value);
    std::int64_t whole = 0;
    if (value.get_int64().get(whole) == SUCCESS) {
        out.whole = whole;
        out.isWhole = true;
        out.nearest = whole == 0 && literal.front() == '-' ? -0.0 : double(whole);
        return true;
    }
    const std::optional<Number> parsed = parseNumber(literal);
    if (parsed)
        out = *parsed;
    return parsed.has_value();
}

bool JsonReader::wholeFromLiteral(Value& value, std::optional<std::int64_t>& out)
{
    const std::optional<Number> parsed = parseNumber(token(value));
    if (!parsed)
        return false;
    out = parsed->isWhole ? std::optional(parsed->whole) : std::nullopt;
    return true;
}

QString JsonReader::text(std::string_view utf8)
{
    constexpr std::size_t longest = 48;
    if (utf8.size() > longest)
        return toQString(utf8);
    // Length, first and last eight bytes: enough to tell a reply's texts apart.
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (utf8.size() >= sizeof head) {
        std::memcpy(&head, utf8.data(), sizeof head);
        std::memcpy(&tail, utf8.data() + utf8.size() - sizeof tail, sizeof tail);
    } else {
        std::memcpy(&head, utf8.data(), utf8.size());
    }
    const std::uint64_t hash = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ utf8.size();
    Recent& recent = m_recent[(hash >> 32) % m_recent.size()];
    if (!recent.filled || recent.utf8 != utf8) {
        recent.utf8 = utf8;
        recent.text = toQString(utf8);
        recent.filled = true;
    }
    return recent.text;
}

namespace {

// Keeps nothing of what it is told.
struct Discard final : JsonReader::Sink {
    void null() override {}
    void boolean(bool) override {}
    void number(const JsonReader::Number&) override {}
    void string(QString) override {}
    void beginArray() override {}
    void endArray() override {}
    void beginObject() override {}
    void key(std::string_view) override {}
    void endObject() override {}
};

}  // namespace

bool JsonReader::skip(Value& value, int depth)
{
    Discard discard;
    return visit(value, depth, discard);
}

bool JsonReader::skip(Value& value, Kind type, int depth)
{
    Discard discard;
    return visit(value, type, depth, discard);
}

bool JsonReader::visit(Value& value, int depth, Sink& sink)
{
    const std::optional<Kind> type = kind(value);
    return type && visit(value, *type, depth, sink);
}

bool JsonReader::visit(Value& value, Kind type, int depth, Sink& sink)
{
    switch (type) {
    case Kind::object:
        if (!mayEnter(depth))
            return false;
        sink.beginObject();
        if (!members(value, [&](std::string_view key, Value& member) {
                sink.key(key);
                return visit(member, depth + 1, sink);
            }))
            return false;
        sink.endObject();
        return true;
    case Kind::array:
        if (!mayEnter(depth))
            return false;
        sink.beginArray();
        if (!elements(value, [&](Value& element) { return visit(element, depth + 1, sink); }))
            return false;
        sink.endArray();
        return true;
    case Kind::string: {
        QString text;
        if (!string(value, text))
            return false;
        sink.string(std::move(text));
        return true;
    }
    case Kind::number: {
        Number n;
        if (!number(value, n))
            return false;
        sink.number(n);
        return true;
    }
    case Kind::boolean: {
        bool b = false;
        if (!boolean(value, b))
            return false;
        sink.boolean(b);
        return true;
    }
    case Kind::null:
        if (!null(value))
            return false;
        sink.null();
        return true;
    }
    return false;
}

std::optional<double> JsonReader::parseDouble(std::string_view literal)
{
    const std::optional<NumberText> n = readableNumber(literal);
    if (!n)
        return std::nullopt;
    return nearestDouble(*n);
}

std::optional<JsonReader::Number> JsonReader::parseNumber(std::string_view literal)
{
    const std::optional<NumberText> n = readableNumber(literal);
    if (!n)
        return std::nullopt;
    Number number;
    number.nearest = nearestDouble(*n);
    if (const std::optional<std::int64_t> whole = exactWhole(*n)) {
        number.isWhole = true;
        number.whole = *whole;
    }
    return number;
}

QString JsonReader::toQString(std::string_view utf8)
{
    // QString::fromUtf8 takes a byte-order mark at the start of its input for
    // a marker and drops it; in a JSON string it is a character like any other.
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    std::size_t marks = 0;
    while (utf8.substr(marks * mark.size(), mark.size()) == mark)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const std::string_view rest = utf8.substr(marks * mark.size());
    QString text(qsizetype(marks), QChar(0xFEFF));
    text += QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    return text;
}
