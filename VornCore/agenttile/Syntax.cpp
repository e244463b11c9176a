/*
 * Maps a fence word or a file extension to a language, then cuts a line into tokens in one scan
 * from left to right. Paths go through the same table as fence words, and a language missing from
 * it becomes plain, which yields no tokens. UTF-8 input is converted first, so both `tokens` forms
 * count offsets in UTF-16 units. Nothing is carried from one line to the next. Text that fits no
 * kind is left as a gap between tokens.
 */
#include "VornCore/agenttile/Syntax.h"

#include "VornCore/text/Utf16Text.h"

#include <map>
#include <set>
#include <utility>

namespace vorn::Syntax {
namespace {

// Built on the first call and shared afterwards. The transparent `std::less<>` lets `tokens` look
// up a view of the line without building a string for each word.
const std::map<Lang, std::set<std::u16string, std::less<>>>& keywords() {
    static const std::map<Lang, std::set<std::u16string, std::less<>>> table{
        {Lang::swift, {u"func", u"let", u"var", u"if", u"else", u"guard", u"return", u"for", u"in", u"while",
                       u"switch", u"case", u"default", u"struct", u"class", u"enum", u"protocol", u"extension",
                       u"import", u"private", u"public", u"static", u"final", u"self", u"Self", u"true", u"false",
                       u"nil", u"try", u"throws", u"async", u"await", u"init", u"where", u"some", u"weak",
                       u"override", u"fileprivate", u"internal", u"mutating", u"inout", u"defer", u"break",
                       u"continue", u"is", u"as"}},
        {Lang::rust, {u"fn", u"let", u"mut", u"if", u"else", u"match", u"return", u"for", u"in", u"while", u"loop",
                      u"struct", u"enum", u"impl", u"trait", u"use", u"mod", u"pub", u"crate", u"self", u"Self",
                      u"super", u"true", u"false", u"const", u"static", u"where", u"async", u"await", u"move",
                      u"ref", u"dyn", u"as", u"type", u"unsafe", u"break", u"continue"}},
        {Lang::js, {u"function", u"const", u"let", u"var", u"if", u"else", u"return", u"for", u"of", u"in", u"while",
                    u"switch", u"case", u"default", u"class", u"extends", u"import", u"export", u"from", u"new",
                    u"this", u"true", u"false", u"null", u"undefined", u"async", u"await", u"try", u"catch",
                    u"throw", u"typeof", u"interface", u"type"}},
        {Lang::python, {u"def", u"class", u"if", u"elif", u"else", u"return", u"for", u"in", u"while", u"import",
                        u"from", u"as", u"with", u"try", u"except", u"raise", u"True", u"False", u"None", u"and",
                        u"or", u"not", u"lambda", u"yield", u"pass", u"self"}},
        {Lang::shell, {u"if", u"then", u"else", u"fi", u"for", u"do", u"done", u"while", u"case", u"esac",
                       u"function", u"export", u"local", u"return", u"in", u"echo", u"cd", u"set"}},
        {Lang::go, {u"func", u"package", u"import", u"var", u"const", u"type", u"struct", u"interface", u"if",
                    u"else", u"for", u"range", u"return", u"go", u"defer", u"switch", u"case", u"default", u"map",
                    u"chan", u"nil", u"true", u"false"}},
        {Lang::json, {u"true", u"false", u"null"}},
        {Lang::toml, {u"true", u"false"}},
        {Lang::yaml, {u"true", u"false", u"null"}},
    };
    return table;
}

// An empty marker means the language has no line comment here, as for json. Callers must test for
// that before `starts_with`, which is true for an empty view at every position and would turn the
// whole line into a comment.
std::u16string_view commentMarker(Lang lang) {
    switch (lang) {
        case Lang::swift: case Lang::rust: case Lang::js: case Lang::go: return u"//";
        case Lang::python: case Lang::shell: case Lang::toml: case Lang::yaml: return u"#";
        default: return {};
    }
}

// Limits the rule that a capitalised word is a type; in the other languages such a word gets no
// token unless it is a keyword.
bool hasTypes(Lang lang) { return lang == Lang::swift || lang == Lang::rust || lang == Lang::js || lang == Lang::go; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII only, so any other letter ends a word.
bool isWordUnit(char16_t c) { return isAsciiLetter(c) || isDigit(c) || c == u'_'; }

}  // namespace

// The whole word must match after ASCII capitals are lowered: "TSX" gives js, while an empty word
// or one with trailing text gives plain.
Lang langFence(std::string_view word) {
    std::string w(word);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::map<std::string, Lang, std::less<>> table{
        {"swift", Lang::swift}, {"rust", Lang::rust},     {"rs", Lang::rust},       {"js", Lang::js},
        {"javascript", Lang::js}, {"ts", Lang::js},       {"typescript", Lang::js}, {"jsx", Lang::js},
        {"tsx", Lang::js},      {"mjs", Lang::js},        {"py", Lang::python},     {"python", Lang::python},
        {"sh", Lang::shell},    {"bash", Lang::shell},    {"zsh", Lang::shell},     {"shell", Lang::shell},
        {"console", Lang::shell}, {"json", Lang::json},   {"jsonl", Lang::json},    {"toml", Lang::toml},
        {"yaml", Lang::yaml},   {"yml", Lang::yaml},      {"go", Lang::go}};
    const auto found = table.find(w);
    return found == table.end() ? Lang::plain : found->second;
}

Lang langPath(std::string_view path) {
    // The folder part is cut off first so that a dot in a folder name is not taken for an
    // extension: "a.rs/Makefile" is plain, "src/main.RS" is rust.
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return langFence(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
}

// Tokens come out in line order and never overlap, because each branch moves `p` to the end of
// what it took. The comment test runs first, yet a marker inside a string is not seen, as the
// string branch steps over the whole literal.
std::vector<Token> tokens(std::u16string_view line, Lang lang) {
    std::vector<Token> out;
    if (line.empty() || lang == Lang::plain) return out;
    const std::u16string_view marker = commentMarker(lang);
    const auto words = keywords().find(lang);
    const std::size_t n = line.size();
    const auto token = [&](std::size_t a, std::size_t b, Kind k) {
        out.push_back(Token{static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), k});
    };
    std::size_t p = 0;
    while (p < n) {
        const char16_t c = line[p];
        const bool afterWord = p > 0 && isWordUnit(line[p - 1]);
        // In shell, "#" opens a comment only at the start of the line or after a blank, so "$#"
        // stays code.
        if (!marker.empty() && line.substr(p).starts_with(marker) &&
            (lang != Lang::shell || p == 0 || line[p - 1] == u' ')) {
            token(p, n, Kind::comment);
            break;
        }
        if (c == u'"' || c == u'\'' || c == u'`') {
            // A backslash skips two units so that an escaped quote does not close the string: in
            // "a\"b" `q` goes 1, 2, 4, 5 and the token is [0, 6).
            std::size_t q = p + 1;
            while (q < n && line[q] != c) q += line[q] == u'\\' ? 2 : 1;
            // An unclosed string, or a backslash as the last unit, leaves `q` at or past `n`; the
            // cap keeps the token inside the line.
            const std::size_t end = std::min(q + 1, n);
            token(p, end, Kind::string);
            p = end;
            continue;
        }
        if (isDigit(c) && !afterWord) {
            // Letters, dots and underscores belong to the number, so 0xFF, 1_000 and 1.5f are one
            // token each.
            std::size_t q = p + 1;
            while (q < n && (isAsciiLetter(line[q]) || isDigit(line[q]) || line[q] == u'.' || line[q] == u'_')) ++q;
            token(p, q, Kind::number);
            p = q;
            continue;
        }
        if (isAsciiLetter(c) || c == u'_' || (isDigit(c) && afterWord)) {
            std::size_t q = p + 1;
            while (q < n && isWordUnit(line[q])) ++q;
            const std::u16string_view word = line.substr(p, q - p);
            // Keywords are tested before types, otherwise Swift's "Self" would be coloured as a
            // type. A single capital such as T is too short to count as one.
            if (words != keywords().end() && words->second.contains(word)) token(p, q, Kind::keyword);
            else if (hasTypes(lang) && word.size() >= 2 && word[0] >= u'A' && word[0] <= u'Z') token(p, q, Kind::type);
            p = q;
            continue;
        }
        ++p;
    }
    return out;
}

// Tokens hold offsets, not views, so the result does not depend on the converted line staying
// alive.
std::vector<Token> tokens(std::string_view line, Lang lang) { return tokens(Utf16Text::fromUtf8(line), lang); }

}  // namespace vorn::Syntax
