// Strict reading of one JSON text over simdjson's on-demand parser, for
// decoding the engine's replies. simdjson checks the grammar and UTF-8 of what
// is visited, so every value is visited exactly once, wanted or not; on top of
// it the reader caps nesting and the number of values, decides a number's
// whole value and its double from its literal, and turns strings into QString
// without losing a leading U+FEFF.
// Threading: one reader per text; each thread keeps its own simdjson parser.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

class JsonReader {
public:
    static constexpr int maxDepth = 64;
    static constexpr int maxValues = 500'000;

    using Value = simdjson::ondemand::value;
    using Kind = simdjson::ondemand::json_type;

    // A number as the text wrote it: the nearest double, never infinite (a
    // magnitude beyond the largest double reads as the largest double), and
    // the exact value when the literal is a whole number within int64,
    // however written (2, 2.0, 1e2, 9223372036854775807.0).
    struct Number {
        double nearest = 0;
        std::int64_t whole = 0;
        bool isWhole = false;
    };

    // Receives what reading a value finds, in text order.
    struct Sink {
        virtual void null() = 0;
        virtual void boolean(bool value) = 0;
        virtual void number(const Number& value) = 0;
        virtual void string(QString value) = 0;
        virtual void beginArray() = 0;
        virtual void endArray() = 0;
        virtual void beginObject() = 0;
        virtual void key(std::string_view utf8) = 0;
        virtual void endObject() = 0;

    protected:
        ~Sink() = default;
    };

    // Parses `text` (exactly one JSON value; a byte-order mark may come
    // first) and hands its root to `root`, a callable taking (JsonReader&,
    // Value&) and answering whether the reading succeeded. Scalars at the
    // root are refused here: no reply is one. False when the text breaks any
    // rule or `root` answers false; nothing is kept either way.
    template<typename Root> static bool readRoot(QByteArrayView text, Root&& root);

    // Parses `text` and reports every value of it to `sink`, a scalar root
    // included. False when the text breaks any rule; the sink may then have
    // seen a part of it.
    static bool read(QByteArrayView text, Sink& sink);

    // The kind of `value`, counting it as one more value of the text; nothing
    // once the text holds too many values or when the value is no JSON value
    // at all. Every value is looked at through this exactly once.
    std::optional<Kind> kind(Value& value);
    // Whether the text may nest one container more below `depth` containers.
    static bool mayEnter(int depth) { return depth < maxDepth; }

    // Read a value kind() said was of this kind. False on a broken value.
    bool boolean(Value& value, bool& out);
    bool null(Value& value);
    bool string(Value& value, QString& out);
    bool number(Value& value, Number& out);
    // The same for the fields the replies mostly hold. A whole number is
    // simdjson's int64 where it reads one, else decided from the literal; a
    // number that is no whole number within int64 gives no `out`. A double is
    // always converted from the literal, as `Number::nearest` is: simdjson's
    // own conversion silently wraps on some fractions of 20 digits or more.
    bool wholeNumber(Value& value, std::optional<std::int64_t>& out);
    bool doubleNumber(Value& value, double& out);

    // Calls `each(std::string_view key, Value&)` for every member of an
    // object, in text order; `each` reads the value and answers false to stop.
    // False when the object is broken or `each` stopped. The caller checks
    // mayEnter() first.
    template<typename Each> bool members(Value& object, Each&& each);
    // The same for the elements of an array.
    template<typename Each> bool elements(Value& array, Each&& each);

    // Reads a value at `depth` (the containers around it) reporting all of
    // it to `sink`; the first form takes its kind() too.
    bool visit(Value& value, int depth, Sink& sink);
    bool visit(Value& value, Kind kind, int depth, Sink& sink);
    // The same keeping nothing, for a value nobody wants: all of it is
    // checked all the same.
    bool skip(Value& value, int depth);
    bool skip(Value& value, Kind kind, int depth);

    // A JSON number literal read by the JSON grammar; nothing when it is not
    // one or lies beyond the range of long double.
    static std::optional<Number> parseNumber(std::string_view literal);
    // Its nearest double alone, by the same rules.
    static std::optional<double> parseDouble(std::string_view literal);
    // UTF-8 that simdjson checked, as UTF-16, keeping every leading U+FEFF.
    static QString toQString(std::string_view utf8);

private:
    JsonReader(simdjson::ondemand::document& document, const char* textEnd)
        : m_document(document), m_textEnd(textEnd)
    {}

    // Calls `body(JsonReader&, document&)` on the parsed, padded text.
    template<typename Body> static bool withDocument(QByteArrayView text, Body&& body);
    using DocumentBody = bool (*)(simdjson::ondemand::document&, const char* textEnd, void* context);
    static bool parse(QByteArrayView text, DocumentBody body, void* context);
    // Whether the root value was read to the end of the text.
    static bool atEnd(simdjson::ondemand::document& document)
    {
        return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
    }
    bool rootScalar(Kind kind, Sink& sink);
    // The text of a scalar that is the whole text, whitespace around it
    // aside; nothing when anything else follows it.
    std::optional<std::string_view> rootToken();
    // A scalar's text in the reply, as simdjson delimited it.
    static std::string_view token(Value& value);
    static bool isWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool wholeFromLiteral(Value& value, std::optional<std::int64_t>& out);
    // A string's text, shared with earlier equal short strings of the text:
    // replies repeat formats, makers and categories many times over.
    QString text(std::string_view utf8);

    struct Recent {
        std::string_view utf8;  // in the reply or the parser's string buffer, alive while it is read
        QString text;
        bool filled = false;
    };

    simdjson::ondemand::document& m_document;
    const char* m_textEnd;
    int m_values = 0;
    std::array<Recent, 64> m_recent;
};

// ---- Inline: read once per value of a reply -----------------------------------

inline std::optional<JsonReader::Kind> JsonReader::kind(Value& value)
{
    Kind type;
    if (++m_values > maxValues || value.type().get(type) != simdjson::SUCCESS)
        return std::nullopt;
    return type;
}

inline bool JsonReader::boolean(Value& value, bool& out)
{
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

inline std::string_view JsonReader::token(Value& value)
{
    std::string_view text = value.raw_json_token();
    while (!text.empty() && isWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

inline bool JsonReader::string(Value& value, QString& out)
{
    // Without a backslash the text is the string: simdjson checked its UTF-8
    // and control characters with the whole text, and only escapes remain to
    // be checked and unescaped. The string is still stepped over: left
    // behind, simdjson would take it and a colon after it for an object's key.
    const std::string_view quoted = token(value);
    if (quoted.size() >= 2 && quoted.back() == '"' && !std::memchr(quoted.data() + 1, '\\', quoted.size() - 2)) {
        simdjson::ondemand::raw_json_string stepped;
        if (value.get_raw_json_string().get(stepped) != simdjson::SUCCESS)
            return false;
        out = text(quoted.substr(1, quoted.size() - 2));
        return true;
    }
    std::string_view utf8;
    if (value.get_string().get(utf8) != simdjson::SUCCESS)
        return false;
    out = text(utf8);
    return true;
}

// A number simdjson does not read is left where it stands; simdjson steps
// over it as one token, so what follows is still checked.
inline bool JsonReader::wholeNumber(Value& value, std::optional<std::int64_t>& out)
{
    std::int64_t whole = 0;
    if (value.get_int64().get(whole) != simdjson::SUCCESS)
        return wholeFromLiteral(value, out);
    out = whole;
    return true;
}

inline bool JsonReader::doubleNumber(Value& value, double& out)
{
    const std::optional<double> parsed = parseDouble(token(value));
    if (parsed)
        out = *parsed;
    return parsed.has_value();
}

template<typename Body> bool JsonReader::withDocument(QByteArrayView text, Body&& body)
{
    return parse(
        text,
        [](simdjson::ondemand::document& document, const char* textEnd, void* context) {
            JsonReader reader(document, textEnd);
            return (*static_cast<Body*>(context))(reader, document);
        },
        &body);
}

template<typename Root> bool JsonReader::readRoot(QByteArrayView text, Root&& root)
{
    return withDocument(text, [&](JsonReader& reader, simdjson::ondemand::document& document) {
        simdjson::ondemand::json_type type;
        if (document.type().get(type) != simdjson::SUCCESS)
            return false;
        if (type != Kind::object && type != Kind::array)
            return false;
        Value value;
        if (document.get_value().get(value) != simdjson::SUCCESS)
            return false;
        return root(reader, value) && atEnd(document);
    });
}

template<typename Each> bool JsonReader::members(Value& value, Each&& each)
{
    simdjson::ondemand::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    for (auto result : object) {
        simdjson::ondemand::field field;
        if (std::move(result).get(field) != simdjson::SUCCESS)
            return false;
        // A key without a backslash is its own text; simdjson found its
        // closing quote, so the search stays inside the text.
        const char* raw = field.key().raw();
        const char* end = static_cast<const char*>(std::memchr(raw, '"', std::size_t(m_textEnd - raw)));
        std::string_view key(raw, std::size_t(end - raw));
        if (std::memchr(raw, '\\', key.size()) && field.unescaped_key().get(key) != simdjson::SUCCESS)
            return false;
        if (!each(key, field.value()))
            return false;
    }
    return true;
}

template<typename Each> bool JsonReader::elements(Value& value, Each&& each)
{
    simdjson::ondemand::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return false;
    for (auto element : array) {
        Value item;
        if (element.get(item) != simdjson::SUCCESS || !each(item))
            return false;
    }
    return true;
}
