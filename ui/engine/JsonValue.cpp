#include "engine/JsonValue.h"

#include "engine/JsonReader.h"

namespace {

// A number literal as JSON writes it (-? int (frac)? (exp)?, already checked),
// in its parts.
struct LiteralParts {
    bool negative = false;
    std::string_view whole;  // digits before the point
    std::string_view fraction;  // digits after it, if any
    long long exponent = 0;  // saturated far beyond any double or int64
};

LiteralParts split(std::string_view literal)
{
    LiteralParts parts;
    parts.negative = !literal.empty() && literal.front() == '-';
    if (parts.negative)
        literal.remove_prefix(1);
    const auto exponentAt = literal.find_first_of("eE");
    if (exponentAt != std::string_view::npos) {
        std::string_view text = literal.substr(exponentAt + 1);
        const bool negative = !text.empty() && text.front() == '-';
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            text.remove_prefix(1);
        for (const char c : text)
            parts.exponent = std::min(parts.exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative)
            parts.exponent = -parts.exponent;
    }
    const std::string_view mantissa = literal.substr(0, exponentAt);
    // A decimal comma too: a literal may have passed through a locale-aware
    // formatter.
    const auto point = mantissa.find_first_of(".,");
    parts.whole = mantissa.substr(0, point);
    if (point != std::string_view::npos)
        parts.fraction = mantissa.substr(point + 1);
    return parts;
}

}  // namespace

std::optional<JsonValue> JsonValue::parse(QByteArrayView text)
{
    return JsonReader(text).read();
}

JsonValue::Kind JsonValue::kind() const
{
    return Kind(m_value.index());
}

std::optional<bool> JsonValue::toBool() const
{
    if (const bool* value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<std::int64_t> JsonValue::toInt() const
{
    const Number* number = std::get_if<Number>(&m_value);
    if (!number || !number->isWhole)
        return std::nullopt;
    return number->whole;
}

std::optional<double> JsonValue::toDouble() const
{
    if (const Number* number = std::get_if<Number>(&m_value))
        return number->nearest;
    return std::nullopt;
}

std::optional<QString> JsonValue::toString() const
{
    if (const QString* value = std::get_if<QString>(&m_value))
        return *value;
    return std::nullopt;
}

const std::vector<JsonValue>* JsonValue::elements() const
{
    return std::get_if<Array>(&m_value);
}

const JsonValue* JsonValue::member(std::string_view key) const
{
    const Object* object = std::get_if<Object>(&m_value);
    if (!object)
        return nullptr;
    for (auto it = object->rbegin(); it != object->rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}

std::optional<std::int64_t> JsonValue::wholeNumberFromLiteral(std::string_view literal)
{
    // The value is digits × 10^exponent; it is whole when, once the digits'
    // trailing zeros move into the exponent, the exponent is not negative.
    const LiteralParts parts = split(literal);
    const bool negative = parts.negative;
    std::string digits(parts.whole);
    digits += parts.fraction;
    long long exponent = parts.exponent - static_cast<long long>(parts.fraction.size());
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
    const unsigned __int128 limit = negative ? (unsigned __int128)INT64_MAX + 1 : (unsigned __int128)INT64_MAX;
    if (magnitude > limit)
        return std::nullopt;
    return negative ? std::int64_t(-(__int128)magnitude) : std::int64_t(magnitude);
}
