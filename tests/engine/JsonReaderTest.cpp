// The reader held against nlohmann-json, a strict reference: the same texts
// accepted, the same values read, and the caps that keep a hostile engine's
// reply bounded. Every value the reader reports is gathered into a small tree
// here and compared with the reference's.
#include "engine/JsonReader.h"
#include "DemoEngine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = JsonReader::Kind;

// One value as the reader reported it.
struct Tree {
    // A Tree that next() hands out and nothing fills stays null, which is all null() relies on to
    // record a null value.
    Kind kind = Kind::null;
    bool boolean = false;
    JsonReader::Number number;
    QString string;
    std::vector<Tree> elements;
    // A vector of pairs rather than a map, so a repeated key keeps every occurrence in text order
    // and member() can pick the last one.
    std::vector<std::pair<std::string, Tree>> members;

    bool isNull() const { return kind == Kind::null; }
    std::optional<bool> toBool() const { return kind == Kind::boolean ? std::optional(boolean) : std::nullopt; }
    // Empty for anything but a number the reader marked whole, so "0.5" gives nothing while
    // "150e-1" gives 15.
    std::optional<std::int64_t> toInt() const
    {
        return kind == Kind::number && number.isWhole ? std::optional(number.whole) : std::nullopt;
    }
    // Every number has a nearest double, whole ones included, so this is empty only for
    // non-numbers.
    std::optional<double> toDouble() const { return kind == Kind::number ? std::optional(number.nearest) : std::nullopt; }
    // The last value under `key`, as the records take it.
    const Tree* member(std::string_view key) const
    {
        // Scanning from the back makes the later of two equal keys win: {"a":1,"a":2} gives the
        // Tree holding 2.
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (it->first == key)
                return &it->second;
        return nullptr;
    }
};

// Rebuilds the value from the reader's callbacks, which arrive in text order; m_open is the stack
// of containers still open, and its size is the current depth.
class TreeBuilder final : public JsonReader::Sink {
public:
    Tree root;

    // next() has already appended a default Tree, which is null, so nothing else needs setting.
    void null() override { next(); }
    void boolean(bool value) override
    {
        Tree& tree = next();
        tree.kind = Kind::boolean;
        tree.boolean = value;
    }
    void number(const JsonReader::Number& value) override
    {
        Tree& tree = next();
        tree.kind = Kind::number;
        tree.number = value;
    }
    void string(QString value) override
    {
        Tree& tree = next();
        tree.kind = Kind::string;
        tree.string = std::move(value);
    }
    void beginArray() override { open(Kind::array); }
    // Pops without checking the kind, relying on the reader to report only balanced containers;
    // endObject does the same.
    void endArray() override { m_open.pop_back(); }
    void beginObject() override { open(Kind::object); }
    // Copied into a std::string because the view need not outlive the callback; the member is
    // created only when its value arrives through next().
    void key(std::string_view utf8) override { m_key = utf8; }
    void endObject() override { m_open.pop_back(); }

private:
    // Only the innermost open container grows, so pointers to the outer ones
    // stay valid.
    Tree& next()
    {
        // The first value with no container open is the whole text, so a scalar text such as "7"
        // becomes the root itself.
        if (m_open.empty())
            return root;
        Tree& parent = *m_open.back();
        if (parent.kind == Kind::array)
            return parent.elements.emplace_back();
        // In an object the new member takes the key last passed to key(), which the reader sends
        // just before each member's value.
        return parent.members.emplace_back(m_key, Tree{}).second;
    }
    void open(Kind kind)
    {
        Tree& tree = next();
        tree.kind = kind;
        // Pushed after the Tree is placed in its parent, so the pointer names its final address;
        // later values go inside it until its end callback pops it.
        m_open.push_back(&tree);
    }

    std::vector<Tree*> m_open;
    std::string m_key;
};

std::optional<Tree> parse(std::string_view text)
{
    TreeBuilder builder;
    // The view wraps the string's bytes without copying, so an embedded NUL is passed on as data;
    // on refusal the partly built tree is dropped and only nullopt comes back.
    if (!JsonReader::read(QByteArrayView(text.data(), qsizetype(text.size())), builder))
        return std::nullopt;
    return std::move(builder.root);
}

// Numbers read as long double: 1e309 is accepted (as the largest double) and
// 1e5000 refused.
using Reference =
    nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, long double>;

bool referenceAccepts(const std::string& text)
{
    // Validates without building a value; the iterator pair lets bytes after a NUL reach the
    // reference.
    return Reference::accept(text.begin(), text.end());
}

bool parses(const std::string& text)
{
    return parse(text).has_value();
}

// Whether `value` holds what `reference` holds: kinds, strings, numbers (the
// integers exactly), array elements in order, and each object key's value
// (the last one when a key repeats, for both).
::testing::AssertionResult same(const Tree& value, const Reference& reference, const std::string& path = "$")
{
    // Failures name the path down to the mismatch, such as $.n[1], and print the reference value
    // there.
    const auto differ = [&](const std::string& what) {
        return ::testing::AssertionFailure() << path << ": " << what << " (reference " << reference.dump() << ")";
    };
    switch (reference.type()) {
    case Reference::value_t::null:
        return value.isNull() ? ::testing::AssertionSuccess() : differ("not null");
    case Reference::value_t::boolean:
        // toBool() is empty for a non-boolean, which compares unequal to either boolean, so a kind
        // mismatch fails here too.
        return value.toBool() == reference.get<bool>() ? ::testing::AssertionSuccess() : differ("other boolean");
    case Reference::value_t::string:
        // As UTF-8 bytes: QString::fromStdString would drop a leading U+FEFF
        // from the reference's text.
        if (value.kind != Kind::string || value.string.toUtf8().toStdString() != reference.get<std::string>())
            return differ("other string");
        return ::testing::AssertionSuccess();
    case Reference::value_t::number_integer:
        // Exact comparison: the reader must report a whole value with the same int64, not only a
        // close double.
        if (value.toInt() != reference.get<std::int64_t>())
            return differ("other integer");
        return ::testing::AssertionSuccess();
    case Reference::value_t::number_unsigned: {
        const auto u = reference.get<std::uint64_t>();
        // Up to INT64_MAX the reader must give the same whole value; above it, as with
        // 18446744073709551615, it must give none, yet in both cases its nearest double must equal
        // the reference's rounded to double.
        if (u <= std::uint64_t(INT64_MAX) ? value.toInt() != std::int64_t(u) : value.toInt().has_value())
            return differ("other integer");
        if (value.toDouble() != double(u))
            return differ("other double");
        return ::testing::AssertionSuccess();
    }
    case Reference::value_t::number_float: {
        const std::optional<double> d = value.toDouble();
        // Clamped so that 1e309, which the long double holds, expects DBL_MAX as the reader
        // reports it; the tolerance is relative, so an expected value that rounds to 0, as 1e-400
        // does, demands exactly zero.
        const long double expected = std::clamp<long double>(reference.get<long double>(), -DBL_MAX, DBL_MAX);
        if (!d || std::fabs(*d - double(expected)) > std::fabs(double(expected)) * 1e-15)
            return differ("other double");
        return ::testing::AssertionSuccess();
    }
    case Reference::value_t::array: {
        if (value.kind != Kind::array || value.elements.size() != reference.size())
            return differ("not an array of this size");
        for (std::size_t i = 0; i < value.elements.size(); ++i)
            if (auto result = same(value.elements[i], reference[i], path + "[" + std::to_string(i) + "]"); !result)
                return result;
        return ::testing::AssertionSuccess();
    }
    case Reference::value_t::object:
        if (value.kind != Kind::object)
            return differ("not an object");
        // Walks the reference's keys, each held once, and looks each up with member(), so the
        // reader's last duplicate is what gets compared.
        for (const auto& [key, member] : reference.items()) {
            const Tree* mine = value.member(key);
            if (!mine)
                return differ("no member " + key);
            if (auto result = same(*mine, member, path + "." + key); !result)
                return result;
        }
        return ::testing::AssertionSuccess();
    default:
        // Kinds such as binary that parsing text never produces.
        return differ("kind JSON text cannot hold");
    }
}

struct Verdict {
    const char* name;
    std::string text;
    // Whether the row's text should be accepted, checked against both the reference and the
    // reader.
    bool accepted;
};

// gtest prints a parameter through PrintTo; printing only the name keeps raw NUL and invalid UTF-8
// bytes out of failure output.
void PrintTo(const Verdict& v, std::ostream* os)
{
    *os << v.name;
}

class Acceptance : public testing::TestWithParam<Verdict> {};

// Each row's verdict is nlohmann's as well: a row that disagreed with it would
// show here before it misled the reader's check.
TEST_P(Acceptance, AsTheReferenceJudges)
{
    // The first check guards the table itself; only the second tests the reader.
    const Verdict& v = GetParam();
    EXPECT_EQ(referenceAccepts(v.text), v.accepted) << "the reference judges otherwise";
    EXPECT_EQ(parses(v.text), v.accepted);
}

using namespace std::string_literals;

// The last argument names each test after its row, so names must be unique and made of letters,
// digits and underscores; raw_nul uses the s suffix so its NUL stays inside the std::string, and
// the 5000-digit integer, about 1e4999, lies beyond the long double range that bounds the
// reference while the 4000-digit one does not.
INSTANTIATE_TEST_SUITE_P(
    Table, Acceptance,
    testing::Values(
        // The whole text
        Verdict{"empty", "", false}, Verdict{"only_whitespace", " \t\r\n", false},
        Verdict{"whitespace_around", " \t\r\n{}\n\r\t ", true}, Verdict{"form_feed_is_not_whitespace", "\f{}", false},
        Verdict{"vertical_tab_is_not_whitespace", "{}\v", false}, Verdict{"two_values", "{}{}", false},
        Verdict{"two_scalars", "1 2", false}, Verdict{"trailing_garbage", "[1] x", false},
        Verdict{"scalar_alone", "7", true}, Verdict{"byte_order_mark", "\xEF\xBB\xBF{}", true},
        Verdict{"byte_order_mark_alone", "\xEF\xBB\xBF", false},
        Verdict{"byte_order_mark_after_whitespace", " \xEF\xBB\xBF{}", false},
        Verdict{"byte_order_mark_twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
        Verdict{"byte_order_mark_cut", "\xEF\xBB{}", false},
        Verdict{"byte_order_mark_then_whitespace", "\xEF\xBB\xBF\n[]", true},
        // Literals
        Verdict{"literals", "[true,false,null]", true}, Verdict{"literal_cut", "[tru]", false},
        Verdict{"literal_cut_at_end", "nul", false}, Verdict{"literal_longer", "truex", false},
        Verdict{"literal_capitalised", "True", false}, Verdict{"literal_glued_to_number", "[true1]", false},
        Verdict{"nan", "NaN", false}, Verdict{"infinity", "[-Infinity]", false},
        // Numbers
        Verdict{"zero", "0", true}, Verdict{"negative_zero", "-0", true}, Verdict{"leading_zero", "01", false},
        Verdict{"negative_leading_zero", "-01", false}, Verdict{"plus_sign", "+1", false},
        Verdict{"minus_alone", "-", false}, Verdict{"minus_then_space", "[- 1]", false},
        Verdict{"point_first", ".5", false}, Verdict{"point_last", "[1.]", false},
        Verdict{"point_then_exponent", "1.e5", false}, Verdict{"exponent_bare", "1e", false},
        Verdict{"exponent_sign_only", "[1e+]", false}, Verdict{"exponents", "[1e5,1E5,1e+5,1e-5,-1.5E-05]", true},
        Verdict{"hex", "0x10", false}, Verdict{"fraction_and_exponent", "-0.0e0", true},
        Verdict{"two_points", "1.2.3", false}, Verdict{"beyond_uint64", "184467440737095516160", true},
        Verdict{"below_int64", "-9223372036854775809", true}, Verdict{"beyond_double", "1e309", true},
        Verdict{"beyond_long_double", "1e5000", false}, Verdict{"below_long_double", "-1e5000", false},
        Verdict{"tinier_than_long_double", "1e-5000", true},
        Verdict{"long_double_largest", "1.18973149535723176e4932", true},
        Verdict{"long_double_overflowing", "1.18973149535723177e4932", false},
        Verdict{"long_double_boundary_as_fraction", "0.0118973149535723176e4934", true},
        Verdict{"long_double_boundary_as_integer", "11897314953572317e4916", true},
        Verdict{"integer_of_5000_digits", "1" + std::string(4999, '0'), false},
        Verdict{"integer_of_4000_digits", "1" + std::string(3999, '0'), true},
        Verdict{"zero_with_huge_exponent", "0e999999999999", true}, Verdict{"huge_exponent", "1e999999999999", false},
        Verdict{"tiny_exponent", "1e-999999999999", true},
        // Containers
        Verdict{"empty_containers", "[[],{},[{}]]", true}, Verdict{"trailing_comma_array", "[1,]", false},
        Verdict{"trailing_comma_object", R"({"a":1,})", false}, Verdict{"leading_comma", "[,1]", false},
        Verdict{"missing_comma", "[1 2]", false}, Verdict{"missing_colon", R"({"a" 1})", false},
        Verdict{"missing_value", R"({"a":})", false}, Verdict{"number_key", "{1:2}", false},
        Verdict{"bare_key", "{a:2}", false}, Verdict{"duplicate_keys", R"({"a":1,"a":2})", true},
        Verdict{"unclosed_array", "[1,2", false}, Verdict{"unclosed_object", R"({"a":1)", false},
        Verdict{"mismatched_close", "[1}", false}, Verdict{"colon_in_array", "[1:2]", false},
        // Strings
        Verdict{"unterminated", "\"abc", false}, Verdict{"every_escape", R"("\"\\\/\b\f\n\r\t\u00e9\u0000")", true},
        Verdict{"unknown_escape", R"("\q")", false}, Verdict{"hex_escape", R"("\x41")", false},
        Verdict{"escape_at_end", "\"\\", false}, Verdict{"unicode_escape_short", R"("\u12")", false},
        Verdict{"unicode_escape_not_hex", R"("\u12G4")", false}, Verdict{"unicode_escape_upper", R"("\uABCD")", true},
        Verdict{"surrogate_pair", R"("\uD83D\uDE00")", true}, Verdict{"surrogate_high_alone", R"("\uD83D")", false},
        Verdict{"surrogate_high_then_char", R"("\uD83Dx")", false},
        Verdict{"surrogate_high_then_other_escape", R"("\uD83D\n")", false},
        Verdict{"surrogate_high_then_non_surrogate", R"("\uD83D\u0041")", false},
        Verdict{"surrogate_high_twice", R"("\uD83D\uD83D")", false},
        Verdict{"surrogate_low_alone", R"("\uDE00")", false},
        Verdict{"surrogate_pair_reversed", R"("\uDE00\uD83D")", false},
        Verdict{"surrogate_pair_cut", "\"\\uD83D\\uDE0", false}, Verdict{"raw_tab", "\"a\tb\"", false},
        Verdict{"raw_newline", "\"a\nb\"", false}, Verdict{"raw_unit_separator", "\"\x1f\"", false},
        Verdict{"raw_nul", "\"a\0b\""s, false}, Verdict{"raw_delete", "\"\x7f\"", true},
        Verdict{"single_quotes", "'a'", false},
        // UTF-8 inside strings
        Verdict{"two_bytes", "\"\xC3\xA9\"", true}, Verdict{"two_bytes_overlong", "\"\xC1\xBF\"", false},
        Verdict{"nul_overlong", "\"\xC0\x80\"", false}, Verdict{"three_bytes_lowest", "\"\xE0\xA0\x80\"", true},
        Verdict{"three_bytes_overlong", "\"\xE0\x9F\xBF\"", false},
        Verdict{"before_surrogates", "\"\xED\x9F\xBF\"", true}, Verdict{"encoded_surrogate", "\"\xED\xA0\x80\"", false},
        Verdict{"after_surrogates", "\"\xEE\x80\x80\"", true},
        Verdict{"four_bytes_lowest", "\"\xF0\x90\x80\x80\"", true},
        Verdict{"four_bytes_overlong", "\"\xF0\x8F\xBF\xBF\"", false},
        Verdict{"highest_code_point", "\"\xF4\x8F\xBF\xBF\"", true},
        Verdict{"beyond_highest_code_point", "\"\xF4\x90\x80\x80\"", false},
        Verdict{"lead_byte_f5", "\"\xF5\x80\x80\x80\"", false}, Verdict{"lead_byte_ff", "\"\xFF\"", false},
        Verdict{"lone_continuation", "\"\x80\"", false}, Verdict{"cut_before_quote", "\"\xE2\x82\"", false},
        Verdict{"cut_at_end", "\"\xF0\x9F\x98", false}, Verdict{"continuation_is_ascii", "\"\xC3\x41\"", false},
        Verdict{"continuation_is_lead", "\"\xE2\xC3\xA9\"", false},
        Verdict{"utf8_outside_string", "[\xC3\xA9]", false}),
    [](const testing::TestParamInfo<Verdict>& info) { return std::string(info.param.name); });

// Replies one byte away from real ones: every variant is accepted exactly when
// the reference accepts it, and then reads the same values.
TEST(JsonReading, RepliesOneByteAwayAreJudgedAndReadAsTheReferenceDoes)
{
    // Real replies come from the demo engine's own handlers for five read paths.
    DemoEngine engine(true);
    engine.pad(3, 2, 0);
    std::vector<std::string> replies;
    for (const char* path : {"/app-routes", "/meters", "/status", "/available", "/racks"})
        replies.push_back(engine.handle("GET", path, "").body);
    // Hand-written replies add what the engine's replies may lack: escapes, a surrogate pair,
    // integers beyond int64, a number beyond double, and a raw U+FEFF inside a string.
    replies.push_back(R"({"s":"\u00e9\ud83c\udfb5\n\"","n":[-0.5e-3,18446744073709551615,1E400,0],"t":true})");
    replies.push_back("[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\",null,false,{},\"\xEF\xBB\xBFLate\"]");

    // Punctuation, digits and literal letters, then control, DEL and UTF-8 lead and continuation
    // bytes; the count of 11 is given because the literal starts with a NUL, where a char pointer
    // constructor would stop.
    std::string edits(".eE-+019\\\"\t\n ,:[]{}xunt/");
    edits += std::string("\0\x1f\x7f\x80\xBF\xC3\xE2\xED\xEF\xF0\xF4", 11);
    for (const std::string& reply : replies) {
        // Each base reply must be valid, so that every variant is exactly one edit away from valid
        // text.
        ASSERT_TRUE(referenceAccepts(reply)) << reply;
        for (std::size_t at = 0; at < reply.size(); ++at) {
            // At each position: delete the byte, insert each edit byte before it, replace it with
            // each, and at the last position also append each; with 35 edit bytes that is 71
            // variants per position and 35 more at the end.
            std::vector<std::string> variants{std::string(reply).erase(at, 1)};
            for (const char c : edits) {
                variants.push_back(std::string(reply).insert(at, 1, c));
                variants.push_back(std::string(reply).replace(at, 1, 1, c));
                if (at + 1 == reply.size())
                    variants.push_back(reply + c);
            }
            for (const std::string& text : variants) {
                const auto value = parse(text);
                // The reference takes a NUL between tokens for the end of the
                // text; a NUL is never part of JSON text.
                const bool accepted = referenceAccepts(text) && text.find('\0') == std::string::npos;
                // ASSERT rather than EXPECT, so the first disagreement stops the test instead of
                // flooding thousands of failures.
                ASSERT_EQ(value.has_value(), accepted) << text;
                if (accepted)
                    ASSERT_TRUE(same(*value, Reference::parse(text))) << text;
            }
        }
    }
}

// nlohmann-json ends the text at a NUL byte between tokens; a NUL byte is
// never part of JSON text, so whatever follows it still counts.
TEST(JsonReading, ANulByteIsNoEndOfTheText)
{
    // The s suffix keeps the bytes after each NUL in the string, so the reader sees the whole
    // text.
    for (const std::string& text : {"{}\0"s, "{\"a\":1}\0garbage"s, "[1]\0\0"s, "1 \0 2"s, "true\0"s})
        EXPECT_FALSE(parses(text)) << text.c_str();
    // An escaped NUL inside a string is no raw NUL byte and stays valid.
    EXPECT_TRUE(parses("{\"a\":\"\\u0000\"}"));
}

// A literal alone is judged by its own bytes: neither what follows it in the
// text nor what an earlier text left in the reader's reused buffer counts.
// Each literal is read right after texts that leave such bytes behind.
TEST(JsonReading, ALiteralAloneIsJudgedByItsOwnBytes)
{
    struct Row {
        const char* text;
        // Leaving value empty marks the null rows, which must read as null and give no boolean.
        std::optional<bool> value;  // true/false; nothing for null
        bool accepted;
    };
    // A literal followed by a digit or letter is refused; followed or preceded only by whitespace
    // it is accepted.
    const Row rows[] = {
        {"false1", false, false},           {"falsex", false, false},       {"nullx ", std::nullopt, false},
        {"null1\t", std::nullopt, false},   {"null1", std::nullopt, false}, {"true1", true, false},
        {"false  ", false, true},           {"true   ", true, true},        {"null ", std::nullopt, true},
        {"\t\r\nnull", std::nullopt, true}, {"true", true, true},           {"false\n", false, true},
    };
    // Each row is read right after one of these texts has been parsed, so both kinds of leftover
    // bytes come before every row.
    for (const char* before : {R"(["uuuuuuuuu"])", "[1,     2]"}) {
        for (const Row& row : rows) {
            EXPECT_EQ(referenceAccepts(row.text), row.accepted) << row.text << ": the reference judges otherwise";
            ASSERT_TRUE(parses(before)) << before;
            const auto value = parse(row.text);
            EXPECT_EQ(value.has_value(), row.accepted) << "'" << row.text << "' after " << before;
            // Checked only for accepted rows, and the refusals above already fail the has_value
            // check.
            if (value && row.accepted) {
                EXPECT_EQ(value->isNull(), !row.value) << row.text;
                EXPECT_EQ(value->toBool(), row.value) << row.text;
            }
        }
    }
}

TEST(JsonReading, StringsDecodeToTheCharactersTheyStandFor)
{
    struct Row {
        const char* text;
        // The NUL row passes its length, 3, so the NUL is kept instead of ending the string.
        std::u16string expected;  // code units, so no conversion stands on both sides
    };
    for (const Row& row : {
             Row{R"("plain")", u"plain"},
             Row{R"("\"\\\/\b\f\n\r\t")", u"\"\\/\b\f\n\r\t"},
             Row{R"("a\u00E9b\u20ac")", u"a\u00E9b\u20AC"},
             Row{R"("\ud83c\udfb5 \uD83D\uDE00")", u"\U0001F3B5 \U0001F600"},
             Row{"\"raw \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\"", u"raw \u00E9\u20AC\U0001F3B5"},
             Row{"\"\xC3\xA9\\n\\u00e9\xC3\xA9\"", u"\u00E9\n\u00E9\u00E9"},
             Row{R"("x\u0000y")", std::u16string(u"x\0y", 3)},
             Row{R"("\u007f\u0080\u07ff\u0800\uffff")", u"\u007F\u0080\u07FF\u0800\uFFFF"},
             // U+FEFF is a character like any other at the start of a string.
             Row{"\"\xEF\xBB\xBFLate Night\"", u"\uFEFFLate Night"},
             Row{R"("\uFEFFLate Night")", u"\uFEFFLate Night"},
             Row{"\"\xEF\xBB\xBF\xEF\xBB\xBF\"", u"\uFEFF\uFEFF"},
             Row{R"("\ufeff\ufeffx")", u"\uFEFF\uFEFFx"},
         }) {
        const auto value = parse(row.text);
        ASSERT_TRUE(value) << row.text;
        EXPECT_EQ(value->kind, Kind::string) << row.text;
        // Compared as UTF-16 code units, so a lost or doubled U+FEFF shows as a difference.
        EXPECT_EQ(value->string.toStdU16String(), row.expected) << row.text;
    }
    // Keys are unescaped the same way.
    const auto object = parse(R"({"caf\u00e9":1,"a\"b":2})");
    ASSERT_TRUE(object);
    // Keys reach the Sink as UTF-8, so the escaped é is looked up by its UTF-8 bytes.
    ASSERT_TRUE(object->member("caf\xC3\xA9"));
    EXPECT_EQ(object->member("caf\xC3\xA9")->toInt(), 1);
    ASSERT_TRUE(object->member("a\"b"));
    EXPECT_EQ(object->member("a\"b")->toInt(), 2);
}

TEST(JsonReading, NumbersKeepTheirExactWholeValue)
{
    struct Row {
        const char* literal;
        std::optional<std::int64_t> whole;
        double nearest;
    };
    for (const Row& row : {
             Row{"0", 0, 0.0},
             Row{"2.0", 2, 2.0},
             Row{"1e2", 100, 100.0},
             Row{"150e-1", 15, 15.0},
             Row{"0.1e1", 1, 1.0},
             Row{"0.5", std::nullopt, 0.5},
             Row{"1e-2", std::nullopt, 0.01},
             Row{"9223372036854775807", INT64_MAX, 9223372036854775807.0},
             Row{"-9223372036854775808", INT64_MIN, -9223372036854775808.0},
             Row{"9223372036854775807.0", INT64_MAX, 9223372036854775807.0},
             Row{"9223372036854775808", std::nullopt, 9223372036854775808.0},
             Row{"-9223372036854775809", std::nullopt, -9223372036854775808.0},
             Row{"18446744073709551615", std::nullopt, 18446744073709551615.0},
             Row{"18446744073709551616", std::nullopt, 18446744073709551616.0},
             Row{"12345678901234567890e-1", 1234567890123456789, 1234567890123456789.0},
             Row{"100000000000000000000e-2", 1'000'000'000'000'000'000, 1e18},
             Row{"9007199254740993", 9007199254740993, 9007199254740992.0},
             Row{"0.30000000000000000000000000001", std::nullopt, 0.3},
             Row{"1e309", std::nullopt, DBL_MAX},
             Row{"-1e4931", std::nullopt, -DBL_MAX},
             Row{"1e-400", std::nullopt, 0.0},
             Row{"0e999999999999", 0, 0.0},
         }) {
        const auto value = parse(row.literal);
        ASSERT_TRUE(value) << row.literal;
        EXPECT_EQ(value->kind, Kind::number) << row.literal;
        EXPECT_EQ(value->toInt(), row.whole) << row.literal;
        EXPECT_EQ(value->toDouble(), row.nearest) << row.literal;
    }
    // 0.0 == -0.0, so the sign is checked with signbit; even -1e-400, underflowing to zero, must
    // keep its minus.
    for (const char* negativeZero : {"-0", "-0.0", "-0e0", "-1e-400", "[-0]"}) {
        const auto value = parse(negativeZero);
        ASSERT_TRUE(value) << negativeZero;
        // "[-0]" parses to an array, so its zero is element 0.
        const double zero = value->kind == Kind::array ? value->elements.at(0).number.nearest : value->number.nearest;
        EXPECT_TRUE(std::signbit(zero)) << negativeZero;
    }
    EXPECT_FALSE(std::signbit(parse("0")->number.nearest));
}

TEST(JsonReading, MembersAndElementsKeepTheirOrderAndTheLastRepeatedKeyCounts)
{
    const auto value = parse(R"({"a":1,"b":[3,1,2],"a":{"c":null},"b":"x"})");
    ASSERT_TRUE(value);
    // Both repeated keys are stored, but member() returns the later value: the object for "a" and
    // the string for "b".
    ASSERT_TRUE(value->member("a"));
    EXPECT_TRUE(value->member("a")->member("c")->isNull());
    EXPECT_EQ(value->member("b")->string.toStdU16String(), u"x");
    // An absent key gives nullptr, not a null Tree.
    EXPECT_EQ(value->member("z"), nullptr);

    const auto array = parse("[3,[1,2],[],{},4]");
    ASSERT_TRUE(array);
    const auto& elements = array->elements;
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0].toInt(), 3);
    EXPECT_EQ(elements[1].elements.at(1).toInt(), 2);
    EXPECT_EQ(elements[2].kind, Kind::array);
    EXPECT_TRUE(elements[2].elements.empty());
    EXPECT_EQ(elements[3].kind, Kind::object);
    EXPECT_EQ(elements[4].toInt(), 4);
}

// Builds depth copies of open, then inner, then depth copies of close: nested(2, "[", "1", "]") is
// "[[1]]".
std::string nested(int depth, const char* open, const char* inner, const char* close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(JsonReading, NestingIsCappedWithoutExhaustingTheStack)
{
    constexpr int cap = JsonReader::maxDepth;
    // Each bracket is one level, so cap arrays around a scalar pass and one more fails.
    EXPECT_TRUE(parses(nested(cap, "[", "1", "]")));
    EXPECT_FALSE(parses(nested(cap + 1, "[", "1", "]")));
    // cap-1 objects plus the innermost [] make cap levels; cap objects plus [] make cap+1 and
    // fail.
    EXPECT_TRUE(parses(nested(cap - 1, R"({"k":)", "[]", "}")));
    EXPECT_FALSE(parses(nested(cap, R"({"k":)", "[]", "}")));
    // Each [{"k": pair is two levels, so cap/2 pairs around a scalar stay within the cap and an
    // inner [0] goes one past it.
    EXPECT_TRUE(parses(nested(cap / 2, R"([{"k":)", "0", "}]")));
    EXPECT_FALSE(parses(nested(cap / 2, R"([{"k":)", "[0]", "}]")));
    // Far deeper than any stack would survive by recursion, closed or not.
    EXPECT_FALSE(parses(std::string(1'000'000, '[')));
    EXPECT_FALSE(parses(nested(1'000'000, "[", "", "]")));
}

// Every value counts once, containers included, keys not at all.
TEST(JsonReading, ValuesAreCapped)
{
    constexpr int cap = JsonReader::maxValues;
    // array(3) is "[0,0,0]": three elements plus the array itself make four values.
    const auto array = [](int elements) {
        std::string text = "[";
        for (int i = 0; i < elements; ++i)
            text += i ? ",0" : "0";
        return text + "]";
    };
    // cap-1 zeros and the array make exactly cap values, which pass; cap zeros make cap+1 and
    // fail.
    EXPECT_TRUE(parses(array(cap - 1)));
    EXPECT_FALSE(parses(array(cap)));

    // Each member's value is an empty array, counting one value while its key counts none, so the
    // same boundary as the array holds.
    const auto object = [](int members) {
        std::string text = "{";
        for (int i = 0; i < members; ++i)
            text += (i ? ",\"" : "\"") + std::to_string(i) + "\":[]";
        return text + "}";
    };
    EXPECT_TRUE(parses(object(cap - 1)));
    EXPECT_FALSE(parses(object(cap)));
}

}  // namespace
