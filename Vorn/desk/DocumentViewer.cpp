/*
 * Checks a file, then records it as the document shown, titles the window and moves it to the
 * front of the recent list in the user defaults. A refusal returns before any of this changes, so
 * the previous document stays.
 */
#include "Vorn/desk/DocumentViewer.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Vorn/desk/OwnTileWindow.h"

namespace vorn {

namespace {

constexpr char kRecentsKey[] = "doc.recents";
constexpr size_t kRecentsKept = 20;

}  // namespace

DocumentViewer::DocumentViewer() : window(makeOwnTileWindow("VORN\u00b7DOC")) {}

std::vector<std::string> DocumentViewer::recents() {
    return UserDefaults::standard().stringArray(kRecentsKey).value_or(std::vector<std::string>{});
}

Result<void, std::string> DocumentViewer::show(const std::string& path, double now) {
    if (!Paths::exists(path)) return tl::unexpected("no such file: " + path);
    if (Paths::isDirectory(path)) return tl::unexpected(path + " is a directory");
    // An unreadable size counts as 0 and so passes the cap.
    const uint64_t bytes = FileSystem::size(path).value_or(0);
    // The size is rounded up to whole megabytes: one byte over the cap reads as 25 MB, not 24.
    if (bytes > sizeCap)
        return tl::unexpected(fmt::format("file is {} MB \u2014 Vorn shows documents up to 24 MB", (bytes + 1048575) / 1048576));
    url = path;
    shownAt = now;
    window->setTitle("VORN\u00b7DOC \u00b7 " + Paths::fileName(path));
    auto list = recents();
    // Erasing before inserting keeps a reshown file in the list once.
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > kRecentsKept) list.resize(kRecentsKept);
    UserDefaults::standard().setStringArray(kRecentsKey, list);
    return {};
}

}  // namespace vorn
