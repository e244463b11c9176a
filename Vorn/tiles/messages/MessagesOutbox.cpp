/*
 * Keeps the files waiting for the next reply as copies in a cache folder, so a send does not
 * depend on the source file staying where it was. Staging adds a path to the strip and the
 * source's name to a map keyed by that path. Taking the strip for a send leaves the names, which
 * putBack() relies on after a failure and sent() clears after a success. The files of sent copies
 * stay on disk until prune() finds them old enough.
 */
#include "Vorn/tiles/messages/MessagesOutbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/base/Log.h"
#include "VornCore/messages/Attachments.h"
#include "VornCore/messages/MessagesProvider.h"
#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Random version 4 form: the third group starts with 4, and the fourth is 14 random bits under the
// top bits 10, so 0xFFFF becomes 0x3FFF and then 0xBFFF.
std::string newUUID() {
    static std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    return fmt::format("{:08X}-{:04X}-4{:03X}-{:04X}-{:012X}", a >> 32, (a >> 16) & 0xffff, a & 0xfff,
                       0x8000 | ((b >> 48) & 0x3fff), b & 0xffffffffffffull);
}

}  // namespace

std::string MessagesOutbox::path() { return Paths::caches() + "/messages-outbox"; }

// `now` is in seconds since the epoch. An entry is removed once its age passes 86400 seconds, and
// lstat judges a link by its own time, not its target's. A folder that cannot be opened ends the
// pass quietly.
void MessagesOutbox::prune(double now) {
    std::error_code ec;
    std::filesystem::directory_iterator it(path(), ec), end;
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) return;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (static_cast<double>(st.st_mtim.tv_sec) < now - 86400) std::filesystem::remove_all(it->path(), ec);
    }
}

std::vector<std::string> MessagesOutbox::attachableURLs(const Pasteboard& pasteboard) {
    using Kind = MessagesProvider::Media::Kind;
    std::vector<std::string> out;
    for (auto& file : pasteboard.fileURLPaths()) {
        const Kind kind = Attachments::kindOf(file);
        if (kind == Kind::image || kind == Kind::video) out.push_back(std::move(file));
    }
    return out;
}

bool MessagesOutbox::looksSecret(const Pasteboard& pasteboard) {
    const auto types = pasteboard.types();
    // The marker is enough by itself, so the text of a concealed pasteboard is not even read.
    if (std::find(types.begin(), types.end(), SecretSniff::concealedType) != types.end()) return true;
    const auto text = pasteboard.string();
    return text && SecretSniff::chatLooksSecret(*text);
}

std::optional<std::string> MessagesOutbox::stageFile(const std::string& file) {
    std::error_code ec;
    std::filesystem::create_directories(path(), ec);
    struct stat st {};
    const std::string name = Attachments::fileName(file);
    if (::stat(file.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > Attachments::maxBytes)
        return UnicodeText::upper(name) + " IS OVER 100 MB";
    // A new identifier for each copy lets the same file be staged twice without one copy
    // overwriting the other.
    const std::string copy = path() + "/" + Attachments::outboxName(newUUID(), file);
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        // Logged before the clean-up, which reuses `ec` and would replace the reason. The removal
        // takes away whatever a broken copy left.
        Log::warn("messages: could not stage " + name + ": " + ec.message());
        std::filesystem::remove(copy, ec);
        return std::nullopt;
    }
    staged_.push_back(copy);
    names_[copy] = name;
    return std::nullopt;
}

void MessagesOutbox::stagePNG(const std::string& png) {
    if (png.size() > Attachments::maxBytes) return;
    std::error_code ec;
    std::filesystem::create_directories(path(), ec);
    const std::string copy = path() + "/" + newUUID() + ".png";
    if (!writeFileAtomically(copy, png)) return;
    staged_.push_back(copy);
    names_[copy] = Attachments::fileName(copy);
}

bool MessagesOutbox::unstage(std::size_t index) {
    if (index >= staged_.size()) return false;
    std::error_code ec;
    std::filesystem::remove(staged_[index], ec);
    // The name is erased while the strip still holds its key; the strip's own entry has to go
    // last.
    names_.erase(staged_[index]);
    staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void MessagesOutbox::putBack(const std::vector<std::string>& copies) {
    // With c staged since the send, putting back a and b gives a, b, c. Their names were never
    // dropped, so nameOf() still answers for them.
    staged_.insert(staged_.begin(), copies.begin(), copies.end());
}

std::string MessagesOutbox::nameOf(const std::string& copy) const {
    const auto it = names_.find(copy);
    return it != names_.end() ? it->second : Attachments::fileName(copy);
}

void MessagesOutbox::sent(const std::vector<std::string>& copies) {
    for (const auto& copy : copies) names_.erase(copy);
}

}  // namespace vorn
