/*
 * Pins down the TOML dialect of the configuration: what parses, to which value, and the exact line
 * and message of each refusal. The tests feed short texts to TOML::parse and compare whole tables
 * or errors, so an extra key or a changed word fails. Several rules are looser or tighter than
 * standard TOML, such as optional commas after strings and no single-quoted values. Comment
 * stripping, the value accessors and the error text are then tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/config/TOML.h"

namespace vorn {
namespace {

TOMLValue S(std::string s) { return TOMLValue::ofString(std::move(s)); }
TOMLValue I(int64_t i) { return TOMLValue::ofInt(i); }
TOMLValue D(double d) { return TOMLValue::ofDouble(d); }
TOMLValue B(bool b) { return TOMLValue::ofBool(b); }
TOMLValue A(TOMLArray a) { return TOMLValue::ofArray(std::move(a)); }
TOMLValue T(TOMLTable t) { return TOMLValue::ofTable(std::move(t)); }

// Fatal assertions work only in functions that return void, so this one records the failure and
// then returns an empty value by hand, never touching a missing root or key.
TOMLValue rootValue(std::string_view text, const std::string& key) {
    auto root = TOML::parse(text);
    EXPECT_TRUE(root.has_value()) << text << " -> " << (root ? "" : root.error().description());
    if (!root) return {};
    auto it = root->find(key);
    EXPECT_NE(it, root->end()) << text;
    return it == root->end() ? TOMLValue() : it->second;
}

struct Refusal {
    const char* text;
    int line;
    const char* message;
};

TEST(TOMLParse, RefusesWithLineAndExactText) {
    const Refusal cases[] = {
        {"[[a]", 1, "unterminated [[table]]"},
        {"[[a]]x", 1, "unterminated [[table]]"},
        {"[a", 1, "unterminated [table]"},
        {"# c\n\n[a.b]", 3, "unsupported table name 'a.b'"},
        {"[]", 1, "unsupported table name ''"},
        {"[[ ]]", 1, "unsupported table name ''"},
        {"[[x.y]]", 1, "unsupported table name 'x.y'"},
        {"x = 5\n[x]", 2, "'x' is both a table and a value"},
        {"[[x]]\n[x]", 2, "'x' is both a table and a value"},
        {"just words", 1, "expected key = value"},
        {" = 1", 1, "empty key"},
        {"\"\" = 1", 1, "empty key"},
        {"k =", 1, "missing value"},
        {"k = \t ", 1, "missing value"},
        {"t = {a = }", 1, "unrecognised value ''"},
        {"t = {a =", 1, "missing value"},
        {"s = \"abc", 1, "unterminated string"},
        {"s = \"abc\\", 1, "unterminated string"},
        {"v = [", 1, "unterminated array"},
        {"v = [1, 2", 1, "unterminated array"},
        {"t = {a = 1", 1, "unterminated inline table"},
        {"t = {a 1}", 1, "expected = in inline table"},
        {"t = {a}", 1, "expected = in inline table"},
        {"s = 'x'", 1, "unrecognised value ''x''"},
        {"n = 1_000", 1, "unrecognised value '1_000'"},
        {"v = [1 2]", 1, "unrecognised value '1 2'"},
        {"k = abc def", 1, "unrecognised value 'abc def'"},
        {"k = True", 1, "unrecognised value 'True'"},
        {"k = -", 1, "unrecognised value '-'"},
        {"k = \"x\" y", 1, "trailing characters after value"},
        {"k = [1] 2", 1, "trailing characters after value"},
        {"k = 1]", 1, "trailing characters after value"},
        // Carriage returns are ordinary characters, not blanks.
        {"# c\r\n\r\nb = 2", 2, "expected key = value"},
        {"[gaps]\r\ninner = 1", 1, "unterminated [table]"},
        {"s = \"x\"\r\n", 1, "trailing characters after value"},
        {"n = 5\r", 1, "unrecognised value '5\r'"},
        // Every line counts, blank and comment lines included.
        {"# one\n\n# three\n\nok = 1\nbad", 6, "expected key = value"},
    };
    for (const auto& c : cases) {
        auto r = TOML::parse(c.text);
        // This has to be fatal, since the next line reads the error, which a successful parse does
        // not have.
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error(), (ConfigError{c.line, c.message})) << c.text << " -> " << r.error().description();
    }
}

TEST(TOMLParse, NestingIsBounded) {
    // The text is also unterminated, so getting the depth message proves that the limit is met
    // before the end of the text is reached.
    std::string deep = "v = " + std::string(100000, '[');
    auto r = TOML::parse(deep);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (ConfigError{1, "value nested too deeply"}));
    // The limit is inclusive: exactly kMaxDepth nested arrays still parse.
    std::string ok = "v = " + std::string(TOML::kMaxDepth, '[') + std::string(TOML::kMaxDepth, ']');
    EXPECT_TRUE(TOML::parse(ok).has_value());
}

TEST(TOMLParse, EmptyAndCommentOnlyTextsGiveEmptyRoot) {
    for (const char* text : {"", "\n\n", "# only a comment\n   \t\n# another", "\xe3\x80\x80# ideographic space first"}) {
        auto r = TOML::parse(text);
        ASSERT_TRUE(r) << text;
        EXPECT_TRUE(r->empty()) << text;
    }
}

struct ValueCase {
    const char* text;
    TOMLValue expected;
};

// An unknown escape loses its backslash and keeps its letter, so \r becomes a plain "r". Leading
// zeros stay decimal, and an integer too large for 64 bits becomes a double, as with 1e20. A
// closing quote or bracket already ends an element, which is why the comma after it may be
// missing. A key repeated in an inline table takes the last value.
TEST(TOMLParse, ReadsValues) {
    const ValueCase cases[] = {
        {"k = \"x # y\"  # note", S("x # y")},
        {"k = \"a\\\"b\"", S("a\"b")},
        {"k = \"C:\\\\dir\"", S("C:\\dir")},
        {"k = \"tab\\there\"", S("tab\there")},
        {"k = \"a\\nb\\rc\"", S("a\nbrc")},
        {"k = \"#\" # \"quoted\" after", S("#")},
        {"k = 007", I(7)},
        {"k = +3", I(3)},
        {"k = -9223372036854775808", I(INT64_MIN)},
        {"k = 99999999999999999999", D(1e20)},
        {"k = 1e3", D(1000)},
        {"k = .5", D(0.5)},
        {"k = -2.", D(-2)},
        {"k = 0x1p4", D(16)},
        {"k = true", B(true)},
        {"k = false", B(false)},
        {"k = [1, 2, 3,]", A({I(1), I(2), I(3)})},
        {"k = [\"a\" \"b\"]", A({S("a"), S("b")})},
        {"k = [\"a\", \"b\"]", A({S("a"), S("b")})},
        {"k = []", A({})},
        {"k = [[1], {a = 2} \"x\"]", A({A({I(1)}), T({{"a", I(2)}}), S("x")})},
        {"k = {a=1, b=\"x\"}", T({{"a", I(1)}, {"b", S("x")}})},
        {"k = {b=\"x\" a=1}", T({{"a", I(1)}, {"b", S("x")}})},
        {"k = {\"q\" = 1, a = 1, a = 2}", T({{"q", I(1)}, {"a", I(2)}})},
        {"k = {}", T({})},
        {"k = 1.5   ", D(1.5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rootValue(c.text, "k"), c.expected) << c.text;
    }
}

TEST(TOMLParse, SpecialNumbersReadAsDoubles) {
    EXPECT_TRUE(std::isinf(*rootValue("k = inf", "k").number()));
    EXPECT_TRUE(std::isinf(*rootValue("k = -Infinity", "k").number()));
    // NaN is unequal even to itself, so it has to be tested with a predicate and not compared.
    EXPECT_TRUE(std::isnan(*rootValue("k = NaN", "k").number()));
    EXPECT_EQ(rootValue("k = 1", "k"), I(1));
    EXPECT_FALSE(rootValue("k = 1", "k") == D(1));  // an int never equals a double
}

TEST(TOMLParse, SectionsKeysAndReplacement) {
    // A second [gaps] adds to the first instead of replacing it. The x inside it belongs to that
    // table, so the later [[x]] at the root does not clash, and with no keys it still adds one
    // empty table. A dotted key is taken as one flat name.
    auto r = TOML::parse(
        "a = 1\n"
        "a = 2\n"
        "a.b = 3\n"
        "\"my key\" = 4\n"
        "'s' = 5\n"
        "[gaps]\n"
        "inner = 1\n"
        "[other]\n"
        "[gaps]\n"
        "outer = 2\n"
        "x = 5\n"
        "[[x]]\n"
        "[[rule]]\n"
        "bundle = \"b1\"\n"
        "[[rule]]\n"
        "  bundle = \"b2\"  \n");
    ASSERT_TRUE(r) << r.error().description();
    TOMLTable expected{
        {"a", I(2)},
        {"a.b", I(3)},
        {"my key", I(4)},
        {"s", I(5)},
        {"gaps", T({{"inner", I(1)}, {"outer", I(2)}, {"x", I(5)}})},
        {"other", T({})},
        {"x", A({T({})})},
        {"rule", A({T({{"bundle", S("b1")}}), T({{"bundle", S("b2")}})})},
    };
    EXPECT_EQ(*r, expected);
}

TEST(TOMLParse, ArrayOfTablesReplacesAnEarlierScalar) {
    // The double brackets make the difference: [x] after the same scalar is refused as both a
    // table and a value.
    auto r = TOML::parse("x = 5\n[[x]]\ny = 1");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TOMLTable{{"x", A({T({{"y", I(1)}})})}}));
}

TEST(TOMLParse, UnicodeBlanksAndClusters) {
    // No-break space and ideographic space are trimmed like blanks around lines, keys and bare values.
    auto r = TOML::parse("\xc2\xa0k\xe3\x80\x80=\xc2\xa0 12\xe3\x80\x80");
    ASSERT_TRUE(r) << r.error().description();
    EXPECT_EQ(*r, (TOMLTable{{"k", I(12)}}));
    // A quote carrying a combining accent is not a closing quote.
    auto s = TOML::parse("k = \"a\"\xcc\x81\"");
    ASSERT_TRUE(s) << s.error().description();
    EXPECT_EQ(*s, (TOMLTable{{"k", S("a\"\xcc\x81")}}));
    // Inside the value scanner only space and tab are skipped.
    auto t = TOML::parse("k = [1,\xc2\xa0\"x\"]");
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "unrecognised value '\"x\"'");
    // Invalid UTF-8 is carried through, never dropped.
    auto u = TOML::parse("k = \"\xff\xfe\"");
    ASSERT_TRUE(u);
    EXPECT_EQ(*u, (TOMLTable{{"k", S("\xff\xfe")}}));
}

TEST(TOMLStripComment, OnlyDoubleQuotesProtect) {
    // The blank before the comment stays; trimming is not done here.
    EXPECT_EQ(TOML::stripComment("a = 1 # c"), "a = 1 ");
    // The escaped quote does not end the string, so both inner # signs survive and only the last
    // one starts a comment.
    EXPECT_EQ(TOML::stripComment("a = \"#\\\"#\" # c"), "a = \"#\\\"#\" ");
    // Single quotes give no protection, so the cut falls inside them.
    EXPECT_EQ(TOML::stripComment("a = '#' x"), "a = '");
    EXPECT_EQ(TOML::stripComment("\\# not escaped outside strings"), "\\");
    EXPECT_EQ(TOML::stripComment("#"), "");
}

// An accessor asked for another shape returns nothing instead of converting. The one exception is
// number(), which widens an integer to a double; integer() does not accept a double, even a whole
// one like 4.
TEST(TOMLValueAccessors, YieldOnlyTheirShape) {
    EXPECT_EQ(S("x").str(), "x");
    EXPECT_FALSE(I(1).str());
    EXPECT_EQ(I(4).integer(), 4);
    EXPECT_FALSE(D(4).integer());
    EXPECT_EQ(I(4).number(), 4.0);
    EXPECT_EQ(D(4.5).number(), 4.5);
    EXPECT_FALSE(B(true).number());
    EXPECT_EQ(B(false).boolean(), false);
    EXPECT_FALSE(S("true").boolean());
    EXPECT_TRUE(A({}).arr());
    EXPECT_FALSE(T({}).arr());
    EXPECT_TRUE(T({}).tbl());
    // An empty array is an empty list, not a missing one.
    EXPECT_EQ(A({}).strArray(), std::vector<std::string>{});
    EXPECT_EQ(A({S("a"), S("b")}).strArray(), (std::vector<std::string>{"a", "b"}));
    // A single element that isn't a string voids the whole list.
    EXPECT_FALSE(A({S("a"), I(1)}).strArray());
    EXPECT_FALSE(S("a").strArray());
}

TEST(ConfigErrorText, NamesFileAndLine) {
    EXPECT_EQ((ConfigError{12, "expected key = value"}).description(), "vorn.toml:12: expected key = value");
    EXPECT_EQ((ConfigError{0, "theme: expected a name"}).description(), "vorn.toml: theme: expected a name");
}

}  // namespace
}  // namespace vorn
