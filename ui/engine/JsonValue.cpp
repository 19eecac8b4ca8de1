#include "engine/JsonValue.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// long double numbers: the parser refuses any float it cannot hold as a
// finite value, and a double would make it refuse valid numbers such as 1e309.
// The value it computes is not used; the literal is.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, long double>;

// A number literal as JSON writes it (-? int (frac)? (exp)?, checked by the
// parser), in its parts.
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
    // The parser writes the C locale's decimal point into the literal.
    const auto point = mantissa.find_first_of(".,");
    parts.whole = mantissa.substr(0, point);
    if (point != std::string_view::npos)
        parts.fraction = mantissa.substr(point + 1);
    return parts;
}

// The power of ten of a non-zero literal's leading digit: 2 for 123.4, -3 for
// 0.00123, 307 for 1.5e307.
long long decimalExponent(std::string_view literal)
{
    const LiteralParts parts = split(literal);
    const auto firstWhole = parts.whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos)
        return parts.exponent + static_cast<long long>(parts.whole.size() - firstWhole) - 1;
    const auto firstFraction = parts.fraction.find_first_not_of('0');
    return parts.exponent - static_cast<long long>(firstFraction == std::string_view::npos ? 0 : firstFraction) - 1;
}

}  // namespace

// Builds the tree from the parser's events. Only the innermost open container
// ever grows, so pointers to the open containers stay valid.
class JsonTreeBuilder : public nlohmann::json_sax<Json> {
public:
    std::optional<JsonValue> root;

    bool null() override { return add(JsonValue{}); }
    bool boolean(bool value) override { return add(make(value)); }
    bool number_integer(number_integer_t value) override { return add(make(JsonValue::Number{value})); }
    bool number_unsigned(number_unsigned_t value) override { return add(make(JsonValue::Number{value})); }
    bool number_float(number_float_t, const string_t& literal) override
    {
        return add(make(JsonValue::Number{literal}));
    }
    bool string(string_t& value) override
    {
        return add(make(QString::fromUtf8(value.data(), qsizetype(value.size()))));
    }
    bool binary(binary_t&) override { return false; }  // never produced by JSON text

    bool start_object(std::size_t) override { return open(make(JsonValue::Object{})); }
    bool key(string_t& key) override
    {
        m_pendingKey = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(make(JsonValue::Array{})); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        root.reset();
        return false;
    }

private:
    template<typename T> static JsonValue make(T value)
    {
        JsonValue v;
        v.m_value = std::move(value);
        return v;
    }

    // Places a finished value (or a container about to be filled) in the
    // innermost open container, or makes it the root; answers where it went.
    JsonValue* place(JsonValue value)
    {
        if (++m_values > JsonValue::maxValues)
            return nullptr;
        if (m_open.empty()) {
            if (root)
                return nullptr;
            root = std::move(value);
            return &*root;
        }
        JsonValue* parent = m_open.back();
        if (auto* array = std::get_if<JsonValue::Array>(&parent->m_value)) {
            array->push_back(std::move(value));
            return &array->back();
        }
        auto& object = std::get<JsonValue::Object>(parent->m_value);
        object.push_back(JsonValue::Member{std::move(m_pendingKey), std::move(value)});
        return &object.back().value;
    }

    bool add(JsonValue value) { return place(std::move(value)) != nullptr; }

    bool open(JsonValue container)
    {
        if (int(m_open.size()) >= JsonValue::maxDepth)
            return false;
        JsonValue* placed = place(std::move(container));
        if (!placed)
            return false;
        m_open.push_back(placed);
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    std::vector<JsonValue*> m_open;
    std::string m_pendingKey;
    int m_values = 0;
};

std::optional<JsonValue> JsonValue::parse(QByteArrayView text)
{
    JsonTreeBuilder builder;
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok)
        return std::nullopt;
    return std::move(builder.root);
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
    if (!number)
        return std::nullopt;
    if (const auto* value = std::get_if<std::int64_t>(&number->value))
        return *value;
    if (const auto* value = std::get_if<std::uint64_t>(&number->value)) {
        if (*value > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return std::int64_t(*value);
    }
    return wholeNumberFromLiteral(std::get<std::string>(number->value));
}

std::optional<double> JsonValue::toDouble() const
{
    const Number* number = std::get_if<Number>(&m_value);
    if (!number)
        return std::nullopt;
    if (const auto* value = std::get_if<std::int64_t>(&number->value))
        return double(*value);
    if (const auto* value = std::get_if<std::uint64_t>(&number->value))
        return double(*value);
    std::string literal = std::get<std::string>(number->value);
    for (char& c : literal)
        if (c == ',')
            c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small rounds to zero, too large to the largest finite double:
        // infinity would reach the views' arithmetic and make a change body
        // that cannot be sent.
        const bool negative = literal.front() == '-';
        if (decimalExponent(literal) < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -DBL_MAX : DBL_MAX;
    }
    if (error != std::errc() || end != literal.data() + literal.size())
        return std::nullopt;
    return value;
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
