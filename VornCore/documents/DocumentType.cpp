/*
 * Settles what kind of document a file is and which highlighting language it gets, using fixed
 * tables first and the file's first bytes last. The sniffer lower-cases the extension, then the
 * whole file name, and returns on the first table hit, so content counts only for files whose name
 * says nothing. Content is judged by binary signatures, then by UTF-8 validity and zero bytes,
 * then by how the text begins. The tables are function-local statics that do not change once
 * built, with lower-case keys, so callers of the lookups must lower-case first. The MIME table
 * stands apart from the kind tables and does its own lower-casing.
 */
#include "VornCore/documents/DocumentType.h"

#include <array>
#include <map>
#include <set>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using Table = std::map<std::string, DocumentType, std::less<>>;

// Indexed by the numeric value of DocumentKind, so the order here must be the order of the enum. A
// kind added there needs its name at the same position and a larger array size; otherwise rawValue
// reads past the end.
constexpr std::array<std::string_view, 12> kKindNames{"markdown", "diff", "json", "csv", "tsv",  "html",
                                                      "svg",      "image", "pdf", "text", "media", "binary"};

// Folds only ASCII letters and does not consult the locale. Bytes of 0x80 and above pass
// unchanged, so a UTF-8 name stays valid.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

DocumentType typed(DocumentKind kind, std::optional<std::string> lang = std::nullopt) { return {kind, std::move(lang)}; }

// Maps lower-case extensions, without the dot, to types. The transparent std::less<> in Table lets
// find take a string_view without building a string first.
const Table& extensions() {
    // Statics are made once, safely across threads.
    static const Table table = [] {
        Table t;
        // Without a language the entry's lang stays empty. Assignment through t[e] means that an
        // extension listed twice keeps the later entry.
        auto add = [&](DocumentKind kind, std::initializer_list<const char*> exts, const char* lang = nullptr) {
            for (const char* e : exts) t[e] = lang ? typed(kind, std::string(lang)) : typed(kind);
        };
        using K = DocumentKind;
        add(K::markdown, {"md", "markdown", "mdown", "mkd", "mdx"});
        add(K::diff, {"diff", "patch"});
        add(K::json, {"json", "jsonl", "ndjson", "json5"});
        add(K::csv, {"csv"});
        add(K::tsv, {"tsv", "tab"});
        add(K::html, {"html", "htm", "xhtml"});
        add(K::pdf, {"pdf"});
        add(K::svg, {"svg"});
        add(K::image, {"png", "jpg", "jpeg", "gif", "webp", "heic", "heif", "avif", "bmp", "tiff", "tif", "ico", "jxl"});
        add(K::media, {"mp4", "m4v", "mov", "3gp", "mp3", "m4a", "aac", "wav", "aif", "aiff", "caf", "flac"});
        // From here on each row pairs text extensions with the language name handed to the
        // highlighter. An extension carries no more context than itself: "h" is C even in a C++
        // project.
        add(K::text, {"swift"}, "swift");
        add(K::text, {"rs"}, "rust");
        add(K::text, {"go"}, "go");
        add(K::text, {"py"}, "python");
        add(K::text, {"rb"}, "ruby");
        add(K::text, {"java"}, "java");
        add(K::text, {"kt"}, "kotlin");
        add(K::text, {"c", "h"}, "c");
        add(K::text, {"cc", "cpp", "hpp"}, "cpp");
        add(K::text, {"m", "mm"}, "objectivec");
        add(K::text, {"cs"}, "csharp");
        add(K::text, {"js", "mjs", "cjs", "jsx"}, "javascript");
        add(K::text, {"ts", "tsx"}, "typescript");
        add(K::text, {"php"}, "php");
        add(K::text, {"pl"}, "perl");
        add(K::text, {"lua"}, "lua");
        add(K::text, {"sh", "bash", "zsh", "fish"}, "bash");
        add(K::text, {"ps1"}, "powershell");
        add(K::text, {"sql"}, "sql");
        add(K::text, {"r"}, "r");
        add(K::text, {"scala"}, "scala");
        add(K::text, {"clj"}, "clojure");
        add(K::text, {"ex", "exs"}, "elixir");
        add(K::text, {"erl"}, "erlang");
        add(K::text, {"hs"}, "haskell");
        add(K::text, {"ml"}, "ocaml");
        add(K::text, {"dart"}, "dart");
        add(K::text, {"vim"}, "vim");
        add(K::text, {"zig"}, "zig");
        add(K::text, {"yaml", "yml"}, "yaml");
        add(K::text, {"toml", "ini", "cfg", "conf"}, "ini");
        add(K::text, {"xml", "plist"}, "xml");
        add(K::text, {"css"}, "css");
        add(K::text, {"scss"}, "scss");
        add(K::text, {"less"}, "less");
        add(K::text, {"make", "mk"}, "makefile");
        add(K::text, {"dockerfile"}, "dockerfile");
        add(K::text, {"gradle"}, "groovy");
        add(K::text, {"tf", "hcl"}, "hcl");
        add(K::text, {"proto"}, "protobuf");
        add(K::text, {"graphql", "gql"}, "graphql");
        return t;
    }();
    return table;
}

// Whole file names, lower-case, for files whose extension gives no hit. Dot files belong here
// because pathExtension returns "" for them: ".zshrc" has no extension but matches as a name.
// "README.md" never gets this far, since "md" is found first.
const Table& names() {
    static const Table table{
        {"makefile", typed(DocumentKind::text, "makefile")}, {"dockerfile", typed(DocumentKind::text, "dockerfile")},
        {"readme", typed(DocumentKind::markdown)},           {"license", typed(DocumentKind::text)},
        {"brewfile", typed(DocumentKind::text, "ruby")},     {".zshrc", typed(DocumentKind::text, "bash")},
        {".bashrc", typed(DocumentKind::text, "bash")},      {".gitignore", typed(DocumentKind::text, "bash")},
        {".vellignore", typed(DocumentKind::text, "bash")},
    };
    return table;
}

// Extensions the system knows as pictures, for heads that are no text.
bool imageExtension(std::string_view ext) {
    // Asked only when the head is not valid UTF-8. Entries that extensions() also has, such as
    // "png", were matched earlier in sniff, so the ones that matter here are those like "psd" or
    // "cr2". An "xpm" file that is plain text stays text.
    static const std::set<std::string, std::less<>> known{
        "png", "jpg", "jpeg", "jpe", "gif", "webp", "heic", "heif", "avif", "bmp", "tiff", "tif", "ico", "icns",
        "jxl", "svg", "psd", "tga", "jp2", "j2k", "exr", "hdr", "pbm", "pgm", "ppm", "pict", "pct", "dng",
        "cr2", "cr3", "nef", "arw", "orf", "raf", "rw2", "xbm", "xpm"};
    return known.count(ext) > 0;
}

// A head cut at 4096 bytes may end inside a character: that cut is no sign of a binary.
std::string_view withoutCutCharacter(std::string_view head) {
    // A shorter head is the whole file, so a broken character at its end is a real encoding error
    // and must stay visible to the UTF-8 check.
    if (head.size() < DocumentType::headSize) return head;
    // k counts bytes back from the end. Three are enough, because a character of at most four
    // bytes that lacks its end shows at most three. For a head ending in E2 82, k=1 meets the
    // continuation byte 82, k=2 meets the lead E2, which needs 3 bytes; both are dropped and 4094
    // remain.
    for (size_t k = 1; k <= 3 && k < head.size(); ++k) {
        const auto lead = static_cast<unsigned char>(head[head.size() - k]);
        if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
        if (need > k && need > 1) return head.substr(0, head.size() - k);
        return head;
    }
    // Three continuation bytes in a row are either the end of a complete four-byte character or
    // malformed; the validity check decides which.
    return head;
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and needs
// no length check.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// The array access is unchecked: the kind must be a real enumerator, not a number cast to the
// enum.
std::string_view rawValue(DocumentKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

// The reverse of rawValue. The match is exact and case-sensitive, and an unknown name gives
// nullopt rather than a default kind.
std::optional<DocumentKind> documentKindFromRaw(std::string_view raw) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == raw) return static_cast<DocumentKind>(i);
    return std::nullopt;
}

// The dot is looked for only after the last slash, so "conf.d/hosts" has no extension. The last
// dot counts: "a.tar.gz" gives "gz", and "name." gives "". Case is kept; sniff lower-cases the
// result itself.
std::string DocumentType::pathExtension(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

std::optional<DocumentType> DocumentType::byExtension(std::string_view ext) {
    auto it = extensions().find(ext);
    if (it == extensions().end()) return std::nullopt;
    return it->second;
}

std::optional<DocumentType> DocumentType::byName(std::string_view name) {
    auto it = names().find(name);
    if (it == names().end()) return std::nullopt;
    return it->second;
}

size_t DocumentType::extensionCount() { return extensions().size(); }

// The order of the steps decides the result. A known extension wins whatever the bytes say, so a
// PNG image named "notes.md" is markdown. An empty extension misses the table, which has no ""
// key, and falls through to the name.
DocumentType DocumentType::sniff(std::string_view path, std::string_view head) {
    const std::string ext = lower(pathExtension(path));
    if (auto hit = byExtension(ext)) return *hit;
    size_t slash = path.rfind('/');
    if (auto hit = byName(lower(slash == std::string_view::npos ? path : path.substr(slash + 1)))) return *hit;

    // Signatures come before the text checks: the start of a PDF can be plain ASCII and would pass
    // as text, while PNG and JPEG heads are not valid UTF-8 and would end up as binary or text.
    if (startsWith(head, "%PDF")) return typed(DocumentKind::pdf);
    if (startsWith(head, "\x89PNG") || startsWith(head, "\xFF\xD8\xFF") || startsWith(head, "GIF8"))
        return typed(DocumentKind::image);
    // RIFF is a container shared with other formats such as WAV, so the form name at offset 8,
    // after the 4-byte size, has to match too. The length test comes first because substr(8, 4)
    // throws on a head shorter than 8 bytes.
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return typed(DocumentKind::image);

    // A zero byte is valid UTF-8, so validity alone would let such data pass as text; it is tested
    // separately.
    const bool hasZero = head.find('\0') != std::string_view::npos;
    const std::string_view text = withoutCutCharacter(head);
    if (!UnicodeText::isValidUtf8(text)) {
        if (imageExtension(ext)) return typed(DocumentKind::image);
        // Invalid UTF-8 without a zero byte still counts as text, for instance a Latin-1 file in
        // which "é" is the single byte E9.
        return typed(hasZero ? DocumentKind::binary : DocumentKind::text);
    }
    if (hasZero) return typed(DocumentKind::binary);

    // Leading blanks must not hide the opening mark of a format. A head of blanks only becomes an
    // empty view, matches none of the prefixes below and ends as plain text.
    std::string_view t = text;
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    // Sixteen bytes cover the longest prefix compared without regard to case, "<!doctype html",
    // which has 14.
    const std::string folded = lower(t.substr(0, 16));
    if (startsWith(t, "diff --git ")) return typed(DocumentKind::diff);
    // "--- " alone can open other texts, so a "+++ " line must follow somewhere within the head
    // before it counts as a diff.
    if (startsWith(t, "--- ") && text.find("\n+++ ") != std::string_view::npos) return typed(DocumentKind::diff);
    // Only the first character is looked at and nothing is parsed, so a text that merely starts
    // with a bracket is classed as JSON too.
    if (startsWith(t, "{") || startsWith(t, "[")) return typed(DocumentKind::json);
    if (startsWith(t, "<?xml")) return typed(DocumentKind::svg);
    if (startsWith(folded, "<svg")) return typed(DocumentKind::svg);
    if (startsWith(folded, "<!doctype html") || startsWith(folded, "<html")) return typed(DocumentKind::html);
    if (startsWith(t, "#!")) return typed(DocumentKind::text, "bash");
    return typed(DocumentKind::text);
}

// Takes the extension without its dot. This table is independent of extensions(): "md" is a known
// document type there but gets the octet-stream fallback here. The text entries name UTF-8 so that
// a browser need not guess the encoding.
std::string DocumentType::mime(std::string_view extension) {
    static const std::map<std::string, std::string, std::less<>> table{
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"heic", "image/heic"},
        {"heif", "image/heic"},
        {"avif", "image/avif"},
        {"bmp", "image/bmp"},
        {"tiff", "image/tiff"},
        {"tif", "image/tiff"},
        {"ico", "image/x-icon"},
        {"svg", "image/svg+xml"},
        {"pdf", "application/pdf"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"mov", "video/quicktime"},
        {"js", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff2", "font/woff2"},
    };
    auto it = table.find(lower(extension));
    return it == table.end() ? "application/octet-stream" : it->second;
}

}  // namespace vorn
