// One JSON text parsed strictly by RFC 8259, for decoding the engine's
// replies: anything that is not JSON fails as a whole, and every number keeps
// enough of its text that a whole number is decided exactly, never through a
// double. Bounded for hostile input: nesting and the number of values are
// capped far above any engine reply.
// Threading: plain data, usable from any thread.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // Nothing when the text is not exactly one JSON value (whitespace aside),
    // nests deeper than maxDepth or holds more than maxValues values.
    static std::optional<JsonValue> parse(QByteArrayView text);
    static constexpr int maxDepth = 64;
    static constexpr int maxValues = 500'000;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    std::optional<bool> toBool() const;
    // A number whose value is a whole number within the signed 64-bit range,
    // however written (2, 2.0, 1e2, 9223372036854775807.0).
    std::optional<std::int64_t> toInt() const;
    // Any number, rounded to the nearest double; magnitudes beyond the
    // largest double become the largest double, never infinity.
    std::optional<double> toDouble() const;
    std::optional<QString> toString() const;
    // The elements of an array; nothing for any other kind.
    const std::vector<JsonValue>* elements() const;
    // An object's value under key, the last one when the key repeats; null
    // pointer when absent or when this is not an object.
    const JsonValue* member(std::string_view key) const;

private:
    friend class JsonReader;
    struct Member;
    struct Number {
        // Both decided from the literal's text when it was read: the nearest
        // double (saturated), and the exact value when the literal is a whole
        // number within int64.
        double nearest = 0;
        std::int64_t whole = 0;
        bool isWhole = false;
    };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<Member>;

    std::variant<std::monostate, bool, Number, QString, Array, Object> m_value;
};

struct JsonValue::Member {
    std::string key;  // UTF-8, as in the text after unescaping
    JsonValue value;
};
