/*
 * Answers typed questions about one parsed JSON value by checking which alternative its variant
 * holds; each accessor gives nothing, or a null pointer, when the value is of another kind.
 */
#include "engine/JsonValue.h"

#include "engine/JsonReader.h"

std::optional<JsonValue> JsonValue::parse(QByteArrayView text)
{
    return JsonReader(text).read();
}

JsonValue::Kind JsonValue::kind() const
{
    // Kind's enumerators follow the variant's alternatives in order, so the held index is the
    // kind: monostate, index 0, is Null; Object, index 5, is Object.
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
    // Searching from the end makes a repeated key answer with its last value: in {"a":1,"a":2},
    // member("a") is 2.
    for (auto it = object->rbegin(); it != object->rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}
