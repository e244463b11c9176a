/*
 * Keeps named boards in the process, each an ordered list of types with their bytes, and tells an
 * installed server about use of the two shared ones. `clearContents` and `setData` report after
 * changing a board; `data` and `types` announce a read before looking. The `FromOutside` methods
 * change the same items without a report, so a server can bring in content without being told of
 * its own write. File URLs and pictures are conversions on top of `data` and `setData`.
 */
#include "Platform/ui/Pasteboard.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>

#include "Platform/graphics/Image.h"
#include "Platform/graphics/TiffImage.h"

namespace vorn {

Pasteboard& Pasteboard::general() { return withName("Apple CFPasteboard general"); }
Pasteboard& Pasteboard::selection() { return withName("vorn.selection"); }

namespace {
PasteboardServer* server_ = nullptr;
}  // namespace

void Pasteboard::setServer(PasteboardServer* server) { server_ = server; }
PasteboardServer* Pasteboard::server() { return server_; }

// Compared by address, so boards with other names stay private to the process even with a server
// installed.
bool Pasteboard::shared() const { return server_ && (this == &general() || this == &selection()); }

void Pasteboard::wrote() {
    if (shared()) server_->wrote(*this);
}

void Pasteboard::willRead() const {
    // The cast gives the server a board it can change during a const read, which is why readers
    // must search the items only after this call.
    if (shared()) server_->willRead(const_cast<Pasteboard&>(*this));
}

int Pasteboard::clearFromOutside() {
    items_.clear();
    return ++changeCount_;
}

void Pasteboard::setDataFromOutside(const std::string& bytes, const std::string& type) {
    // Replacing in place keeps each type unique and in the position where it was first written.
    for (auto& [t, v] : items_)
        if (t == type) {
            v = bytes;
            return;
        }
    items_.emplace_back(type, bytes);
}

Pasteboard& Pasteboard::withName(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Pasteboard>> boards;
    // Boards are held by pointer and not erased from the map, so a returned reference stays good
    // as more names are added.
    auto& slot = boards[name];
    if (!slot) slot = std::make_unique<Pasteboard>(name);
    return *slot;
}

int Pasteboard::clearContents() {
    items_.clear();
    // Setting data leaves the count alone; clearing raises it, before the report, so the server
    // sees the new number.
    ++changeCount_;
    wrote();
    return changeCount_;
}

bool Pasteboard::setData(const std::string& bytes, const std::string& type) {
    if (type.empty()) return false;
    setDataFromOutside(bytes, type);
    wrote();
    return true;
}

bool Pasteboard::setString(const std::string& value, const std::string& type) { return setData(value, type); }

std::optional<std::string> Pasteboard::data(const std::string& type) const {
    willRead();
    for (auto& [t, v] : items_)
        if (t == type) return v;
    return std::nullopt;
}

std::optional<std::string> Pasteboard::string(const std::string& type) const { return data(type); }

std::vector<std::string> Pasteboard::types() const {
    willRead();
    std::vector<std::string> out;
    for (auto& [t, v] : items_) out.push_back(t);
    return out;
}

std::optional<std::string> Pasteboard::availableType(const std::vector<std::string>& wanted) const {
    // The caller's order decides, not the order on the board.
    for (auto& w : wanted)
        if (data(w)) return w;
    return std::nullopt;
}

namespace {

std::string fileURL(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // Unsigned, so that bytes from 0x80 up give valid indexes into the hex digits. A space, 0x20,
    // becomes "%20".
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// The path of a "file://" URL (an empty or "localhost" host), percent-decoded; none otherwise.
std::optional<std::string> filePath(std::string url) {
    // `std::getline` cuts only at the line feed, so lines ending in CR LF arrive with the CR.
    if (!url.empty() && url.back() == '\r') url.pop_back();
    std::string rest;
    for (const char* prefix : {"file://localhost/", "file:///"})
        if (url.rfind(prefix, 0) == 0) rest = "/" + url.substr(std::strlen(prefix));
    if (rest.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        // A cut-off or malformed escape, such as "%2" at the end, refuses the whole URL.
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    // A decoded "%00" is refused, since C file calls would end the path there.
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

}  // namespace

bool Pasteboard::setFileURLs(const std::vector<std::string>& absolutePaths) {
    std::string lines;
    for (const auto& path : absolutePaths) {
        // One empty or relative path refuses the whole list before anything is written.
        if (path.empty() || path[0] != '/') return false;
        lines += (lines.empty() ? "" : "\n") + fileURL(path);
    }
    return setData(lines, PasteboardType::fileURL);
}

std::vector<std::string> Pasteboard::fileURLPaths() const {
    std::vector<std::string> out;
    const auto lines = data(PasteboardType::fileURL);
    if (!lines) return out;
    std::istringstream in(*lines);
    for (std::string line; std::getline(in, line);) {
        // Lines that are not usable file URLs are skipped and the rest are kept.
        if (auto path = filePath(line)) out.push_back(std::move(*path));
    }
    return out;
}

std::optional<std::string> Pasteboard::imagePNG() const {
    // The first type present decides: if its bytes do not decode, the result is none and later
    // types are not tried. PNG data is decoded and encoded again like the others.
    for (const char* type : {PasteboardType::png, PasteboardType::jpeg, PasteboardType::gif}) {
        const auto bytes = data(type);
        if (!bytes) continue;
        const auto image = Image::decode(*bytes);
        if (!image) return std::nullopt;
        auto png = image->bitmap().pngData();
        if (!png) return std::nullopt;
        return std::move(*png);
    }
    // A TIFF picture (what screenshots and many programs put on a drag) last.
    if (const auto tiff = data(PasteboardType::tiff)) {
        const auto image = TiffImage::decode(*tiff);
        if (!image) return std::nullopt;
        auto png = image->bitmap().pngData();
        if (!png) return std::nullopt;
        return std::move(*png);
    }
    return std::nullopt;
}

}  // namespace vorn
