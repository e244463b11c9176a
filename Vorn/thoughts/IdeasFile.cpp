/*
 * Changes an ideas file without a lock: it notes the file's size and time, parses it, applies the
 * change in memory, looks again and replaces the file only if both looks agree. Reading goes
 * through one function that tells a missing file from an unreadable one, and the public readers
 * differ in how they pass that on. Promotion writes the spec file first and then marks the idea
 * through the same update step.
 */
#include "Vorn/thoughts/IdeasFile.h"

#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::Ideas {
namespace {

// A change that keeps meeting other writers gives up after this many tries.
constexpr int kTries = 4;

std::function<void(int)>& updateHook() {
    static std::function<void(int)> hook;
    return hook;
}

// An absolute path without "." and ".." components or repeated slashes.
std::string standardized(const std::string& path) {
    const std::string absolute = !path.empty() && path[0] == '/' ? path : Paths::join(Paths::currentDirectory(), path);
    std::vector<std::string_view> parts;
    for (std::string_view part : UnicodeText::split(absolute, '/', false)) {
        if (part == ".") continue;
        // Worked on the text alone, without resolving symbolic links: "/a/./b/../c" becomes
        // "/a/c", and a ".." with nothing left to drop is ignored, so "/../a" is "/a".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

// What the file looked like when it was read, to notice another writer before replacing it.
struct Seen {
    bool exists = false;
    std::uint64_t size = 0;
    std::chrono::system_clock::time_point modified;
    bool operator==(const Seen&) const = default;
};

// A file without attributes gives the default value, so two looks at a file that is still missing
// compare equal and its first write can go ahead.
Seen look(const std::string& path) {
    Seen seen;
    if (auto attrs = FileSystem::attributes(path)) {
        seen.exists = true;
        seen.modified = attrs->modified;
        seen.size = FileSystem::size(path).value_or(0);
    }
    return seen;
}

// The document of an ideas file that may be written over: missing reads as empty; a file that is
// there but cannot be read, or is not UTF-8 text, is refused so that nobody's text is lost.
Result<Doc, std::string> readForChange(const std::string& path) {
    auto bytes = ReadOnlyFile::readRegular(path);
    if (!bytes) {
        if (bytes.error().kind == FileReadError::Kind::missing) return Doc{};
        return unexpected(path + " cannot be read (" + bytes.error().text + "); it was left as it is");
    }
    if (!UnicodeText::isValidUtf8(*bytes)) return unexpected(path + " is not UTF-8 text; it was left as it is");
    return loaded(*bytes);
}

}  // namespace

std::string projectRoot(const std::string& folder) {
    const std::string start = standardized(folder);
    std::string path = start;
    while (path != "/") {
        // All markers are tried in one folder before going up, so the nearest folder wins
        // whichever marker it holds: from /w/app/src, a /w/app/.git beats a /w/.vell.
        for (const char* marker : {".vell", ".git", ".drane"})
            if (FileSystem::attributes(Paths::join(path, marker))) return path;
        path = Paths::parent(path);
        if (path.empty()) break;
    }
    return start;
}

std::optional<Doc> readable(const std::string& root) {
    auto doc = readForChange(file(root));
    if (!doc) return std::nullopt;
    return std::move(*doc);
}

// Unlike readable(), this hides a refusal behind an empty document, so it suits display and
// lookups, not a decision that an idea is gone.
Doc load(const std::string& root) {
    auto doc = readForChange(file(root));
    return doc ? std::move(*doc) : Doc{};
}

// `change` can run up to four times, each time on a newly read document, so it must set its
// results afresh rather than add to what an earlier try left outside the document.
Result<void, std::string> updateDoc(const std::string& root, const std::function<void(Doc&)>& change) {
    const std::string path = file(root);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Taken before the read: a write that lands between the two then shows up in the second
        // look. Taken after the read, it would hide that write and the old text would replace it.
        const Seen before = look(path);
        auto doc = readForChange(path);
        if (!doc) return unexpected(doc.error());
        // Both sides are rendered, rather than compared with the file's bytes, so a change that
        // does nothing does not rewrite a file merely because it was formatted differently by
        // hand.
        const std::string oldText = render(*doc);
        change(*doc);
        const std::string newText = render(*doc);
        if (newText == oldText && before.exists) return {};
        if (!Paths::makeDirectories(draneFolder(root)))
            return unexpected("could not create the folder " + draneFolder(root));
        if (auto& hook = updateHook()) hook(attempt);
        if (look(path) != before) continue;  // someone else wrote it meanwhile: read their version again
        auto written = writeFileAtomically(path, newText, {.keepExistingMode = true});
        if (!written) return unexpected(written.error());
        return {};
    }
    return unexpected(path + " kept changing while it was being written; try again");
}

Result<PromoteResult, std::string> promote(const std::string& root, std::int64_t id, const std::string& date) {
    auto doc = readForChange(file(root));
    if (!doc) return unexpected(doc.error());
    const Idea* idea = doc->idea(id);
    if (!idea) return PromoteResult{PromoteResult::Kind::missing, ""};
    // Nothing is written for an idea that already has a spec; the recorded path is handed back.
    if (idea->spec) return PromoteResult{PromoteResult::Kind::already, *idea->spec};
    const std::string spec = specPath(id, idea->text);
    const std::string specFile = draneFolder(root) + "/" + spec;
    // The spec comes before the mark, so a failure in between leaves an unmarked idea and a spec
    // file. A later promotion that arrives at the same path keeps that file and only sets the
    // mark.
    if (!FileSystem::attributes(specFile)) {
        if (!Paths::makeDirectories(Paths::parent(specFile)))
            return unexpected("could not create the folder " + Paths::parent(specFile));
        auto written = writeFileAtomically(specFile, scaffold(id, idea->text, date));
        if (!written) return unexpected(written.error());
    }
    auto marked = updateDoc(root, [&](Doc& d) {
        // Looked up again by id because the update step passes its own fresh document; `idea`
        // points into the earlier one.
        if (Idea* i = d.idea(id)) {
            i->status = Status::promoted;
            i->spec = spec;
        }
    });
    if (!marked) return unexpected(marked.error());
    return PromoteResult{PromoteResult::Kind::promoted, spec};
}

void setUpdateHookForTesting(std::function<void(int)> hook) { updateHook() = std::move(hook); }

}  // namespace vorn::Ideas
