// The reader behind JsonValue::parse: one pass over the bytes straight into the
// tree, strict RFC 8259, never reading outside the text and recursing no
// deeper than JsonValue::maxDepth.
// Threading: one reader per parse; any thread.
#pragma once

#include "engine/JsonValue.h"

#include <QByteArrayView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonReader {
public:
    explicit JsonReader(QByteArrayView text);

    // The text's one value, or nothing; call once.
    std::optional<JsonValue> read();

private:
    bool value(JsonValue& out, int depth);
    bool array(JsonValue& out, int depth);
    bool object(JsonValue& out, int depth);
    bool literal(std::string_view word);
    bool number(JsonValue& out);
    bool string(std::string_view& text, bool& ascii);
    bool escape(bool& ascii);
    bool utf8Sequence();
    void skipWhitespace();

    const unsigned char* m_at;
    const unsigned char* m_end;
    int m_values = 0;
    // Elements and members of the open containers, innermost last: each
    // container gets its vector at its exact size once it closes.
    std::vector<JsonValue> m_elements;
    std::vector<JsonValue::Member> m_members;
    std::string m_unescaped;
};
