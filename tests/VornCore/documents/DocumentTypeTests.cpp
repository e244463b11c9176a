/*
 * Checks how a path and the first bytes of a file are turned into a document kind and an optional
 * language, and the small lookups around that. Sniffing is a pure function of the two strings, so
 * the cases need no files on disk. A name that is recognised decides first, then the content is
 * examined, and text is the fallback for bytes without a NUL. The later tests pin the extension
 * table, the MIME answers, the raw names of the kinds and the words that place a document.
 */
#include <gtest/gtest.h>

#include "VornCore/control/ShowArguments.h"
#include "VornCore/documents/DocumentType.h"

namespace vorn {
namespace {

using K = DocumentKind;

// The name outranks the content: a.json holding plain prose is still json. README counts as
// markdown only when it has no extension of its own, so README.txt is text.
TEST(DocumentType, SniffByExtensionNameAndContent) {
    struct Case {
        std::string path;
        std::string head;
        K kind;
        std::optional<std::string> lang;
    };
    // Content rules show in near misses. Leading blanks are skipped before "diff --git" and "[",
    // and "--- a" needs a "+++" line after it to be a diff. "<?xml" must be lower case while
    // "<SVG" need not be. RIFF data needs the full WEBP tag. A NUL byte makes a nameless file
    // binary, but bytes that are merely not UTF-8 leave it text. Strings holding a NUL are built
    // with an explicit length, since a plain literal would end there.
    const Case cases[] = {
        {"/p/notes.MD", "", K::markdown, std::nullopt},
        {"/p/Makefile", "", K::text, "makefile"},
        {"/p/makefile", "", K::text, "makefile"},
        {"/p/README", "", K::markdown, std::nullopt},
        {"/p/README.txt", "hello", K::text, std::nullopt},
        {"/p/a.json", "plain prose", K::json, std::nullopt},
        {"/p/.zshrc", "", K::text, "bash"},
        {"/p/config.toml", "", K::text, "ini"},
        {"/p/Info.plist", "", K::text, "xml"},
        {"/p/change", "\n\n  diff --git a/x b/x\n", K::diff, std::nullopt},
        {"/p/change", "--- a\n+++ b\n", K::diff, std::nullopt},
        {"/p/change", "--- a\nno plus\n", K::text, std::nullopt},
        {"/p/data", "  [1,2]", K::json, std::nullopt},
        {"/p/pic", "<?xml version='1.0'?>", K::svg, std::nullopt},
        {"/p/pic", "<?XML version='1.0'?>", K::text, std::nullopt},
        {"/p/pic", "<SVG xmlns='x'>", K::svg, std::nullopt},
        {"/p/page", "<!DOCTYPE HTML><p>", K::html, std::nullopt},
        {"/p/page", "<html>", K::html, std::nullopt},
        {"/p/run", "#!/usr/bin/env python3\n", K::text, "bash"},
        {"/p/empty.unknown", "", K::text, std::nullopt},
        {"/p/doc", "%PDF-1.7", K::pdf, std::nullopt},
        {"/p/x", "\x89PNG\r\n", K::image, std::nullopt},
        {"/p/x", "\xFF\xD8\xFF", K::image, std::nullopt},
        {"/p/x", "GIF89a", K::image, std::nullopt},
        {"/p/x", "RIFF\x01\x02\x03\x04WEBP", K::image, std::nullopt},
        {"/p/x", "RIFF\x01\x02\x03\x04WEB", K::text, std::nullopt},
        {"/p/x", std::string("a\0b", 3), K::binary, std::nullopt},
        {"/p/x", std::string("\xff\0", 2), K::binary, std::nullopt},
        {"/p/x", "\xff\xfe text", K::text, std::nullopt},
        {"/p/x.psd", "\xff\xfe", K::image, std::nullopt},
        {"/p/movie.MOV", "", K::media, std::nullopt},
    };
    for (const auto& c : cases) {
        DocumentType got = DocumentType::sniff(c.path, c.head);
        EXPECT_EQ(got.kind, c.kind) << c.path << " " << c.head;
        EXPECT_EQ(got.lang, c.lang) << c.path;
    }
}

// A head of exactly headSize bytes may stop in the middle of a character, and that must not count
// as broken UTF-8. The characters take 2, 3 and 4 bytes, so keep gives 1 + 2 + 3 = 6 different
// cuts.
TEST(DocumentType, AFullHeadCutInsideACharacterStaysText) {
    for (std::string ch : {"\u00e9", "\u20ac", "\U0001F600"}) {
        for (size_t keep = 1; keep < ch.size(); ++keep) {
            std::string head = "{\"k\": \"" + ch;
            // Padding to headSize - keep and then adding the first keep bytes puts the cut exactly
            // at the end of the head. For the 3-byte character and keep 2, the last two bytes are
            // an unfinished sequence.
            head.resize(DocumentType::headSize - keep, 'a');
            head += ch.substr(0, keep);
            ASSERT_EQ(head.size(), DocumentType::headSize);
            EXPECT_EQ(DocumentType::sniff("/p/data", head).kind, K::json) << ch.size() << " " << keep;
        }
    }
    // A short head with a cut character is no full head: the file really ends there.
    EXPECT_EQ(DocumentType::sniff("/p/data", "{\"\xc3").kind, K::text);
    // Here the stray byte sits at 100, far from the end, so it cannot pass for a cut character,
    // and the kind is still text and not binary.
    std::string latin(DocumentType::headSize, 'a');
    latin[100] = '\xe9';
    EXPECT_EQ(DocumentType::sniff("/p/data", latin).kind, K::text);
}

TEST(DocumentType, TablesMimeAndRawValues) {
    // The count is exact, so adding or removing an extension means changing this number too.
    EXPECT_EQ(DocumentType::extensionCount(), 105u);
    // The extension is matched without regard to case. Having a document kind does not imply a
    // MIME type of its own: "md" gets the same generic answer as an unknown extension.
    const std::pair<std::string, std::string> mimes[] = {
        {"HTML", "text/html; charset=utf-8"}, {"", "application/octet-stream"}, {"jxl", "application/octet-stream"},
        {"md", "application/octet-stream"},   {"heif", "image/heic"},           {"ttf", "font/ttf"},
        {"json", "application/json; charset=utf-8"}, {"m4v", "video/mp4"},
    };
    for (const auto& [ext, mime] : mimes) EXPECT_EQ(DocumentType::mime(ext), mime) << ext;
    // Kinds 0 to 11 must survive the trip to their raw name and back. The bound is written out, so
    // a kind added at the end needs it raised to be covered.
    for (int i = 0; i < 12; ++i) {
        auto kind = static_cast<DocumentKind>(i);
        EXPECT_EQ(documentKindFromRaw(rawValue(kind)), kind);
    }
    // Raw names are matched exactly, unlike file extensions.
    EXPECT_FALSE(documentKindFromRaw("Markdown"));
    EXPECT_TRUE(isOpaque(K::media) && isOpaque(K::binary) && !isOpaque(K::pdf));
    // A leading dot starts a hidden name and not an extension, and a dot in a folder name is
    // ignored. With several dots the part after the last one counts.
    EXPECT_EQ(DocumentType::pathExtension("/a.b/.zshrc"), "");
    EXPECT_EQ(DocumentType::pathExtension("/a/x.tar.gz"), "gz");
}

TEST(DocumentType, Placements) {
    struct Case {
        std::string word;
        DocPlacement placement;
        bool stacked, first;
    };
    // An unknown word falls back to right. Stacked holds for above and below, first for above and
    // left, so the two flags together tell the four placements apart.
    const Case cases[] = {{"below", DocPlacement::below, true, false},
                          {"above", DocPlacement::above, true, true},
                          {"left", DocPlacement::left, false, true},
                          {"right", DocPlacement::right, false, false},
                          {"sideways", DocPlacement::right, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(placementNamed(c.word), c.placement);
        EXPECT_EQ(isStacked(c.placement), c.stacked);
        EXPECT_EQ(isFirst(c.placement), c.first);
    }
}

}  // namespace
}  // namespace vorn
