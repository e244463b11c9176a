#pragma once
// What a file is for the document viewer, from its extension, then its whole name, then its first
// bytes; and the MIME type the viewer's scheme handler puts on a file it serves.
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class DocumentKind { markdown, diff, json, csv, tsv, html, svg, image, pdf, text, media, binary };

std::string_view rawValue(DocumentKind kind);
std::optional<DocumentKind> documentKindFromRaw(std::string_view raw);
// Media and binaries are never read as text (so no size cap holds for them).
inline bool isOpaque(DocumentKind kind) { return kind == DocumentKind::media || kind == DocumentKind::binary; }

struct DocumentType {
    DocumentKind kind = DocumentKind::text;
    std::optional<std::string> lang;  // the highlighting language of a text document
    bool operator==(const DocumentType&) const = default;

    // The most that is read of a file to sniff it.
    static constexpr size_t headSize = 4096;

    // The type of the file at `path` given up to its first 4096 bytes.
    static DocumentType sniff(std::string_view path, std::string_view head);
    // The MIME type of a file extension (any case), "application/octet-stream" when unknown.
    static std::string mime(std::string_view ext);
    // The path's extension (without the dot); "" for none, also for a name that only begins with one.
    static std::string pathExtension(std::string_view path);
    // The extension-table entry of a lower-case extension, the name-table entry of a lower-case name.
    static std::optional<DocumentType> byExtension(std::string_view ext);
    static std::optional<DocumentType> byName(std::string_view name);
    static size_t extensionCount();
};

}  // namespace vorn
