/*
 * Builds the viewer's messages, size labels and recents entries from plain values, without reading
 * files or keeping state. binaryNote() composes a whole markdown document and takes its size line
 * from byteLabel(). The recents list is passed in and a new one returned, so the caller has to
 * store the result.
 */
#include "VornCore/documents/ViewerTexts.h"

#include <algorithm>

#include <fmt/format.h>

#include "VornCore/documents/DocumentType.h"
#include "VornCore/files/PathText.h"
#include "VornCore/text/HomePath.h"

namespace vorn::ViewerTexts {

std::string byteLabel(uint64_t n) {
    if (n < 1024) return std::to_string(n) + " B";
    // Rounds to the nearest whole number, so a size just under the next threshold, such as
    // 1,048,575 bytes, reads "1024 KB".
    if (n < 1'048'576) return fmt::format("{:.0f} KB", static_cast<double>(n) / 1024);
    return fmt::format("{:.1f} MB", static_cast<double>(n) / 1'048'576);
}

std::string tooLarge(uint64_t bytes) {
    // The limit of 24 is written into the text, not derived from sizeCap, so the two must change
    // together.
    return fmt::format("file is {} MB \u2014 Vorn shows documents up to 24 MB", bytes / 1'048'576);
}

std::string noSuchFile(std::string_view path) { return "no such file: " + std::string(path); }
std::string couldNotRead(std::string_view name) { return "could not read " + std::string(name); }
std::string notDecodable(std::string_view name) { return std::string(name) + " is not text Vorn can decode"; }

std::string binaryNote(std::string_view name, std::string_view path, uint64_t bytes) {
    std::string ext = DocumentType::pathExtension(name);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string subject = ext.empty() ? "this kind of file" : "`." + ext + "` files";
    return "# " + std::string(name) + "\n\nVorn has no preview for " + subject + ".\n\n- Size: " + byteLabel(bytes) +
           "\n- Path: `" + std::string(path) + "`\n";
}

std::vector<std::string> recentsAfter(std::vector<std::string> recents, const std::string& shown) {
    // Erasing first moves a reopened entry to the front instead of repeating it: a, b, c with c
    // shown becomes c, a, b.
    std::erase(recents, shown);
    recents.insert(recents.begin(), shown);
    // The check matters because resize() would pad a shorter list with empty strings.
    if (recents.size() > recentsKept) recents.resize(recentsKept);
    return recents;
}

std::string recentTitle(std::string_view path, bool current, std::string_view home) {
    return std::string(current ? "\u25cf " : "") + PathText::lastComponent(path) + "   " +
           HomePath::abbreviated(PathText::parent(path), std::string(home));
}

}  // namespace vorn::ViewerTexts
