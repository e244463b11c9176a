/*
 * Turns the path a caller asked for into the real path to write to, or into the text of a refusal.
 * Both entry points expand the path, resolve its links and pass the result with the resolved roots
 * to RenderTarget::refusal. A picture needs its folder to exist already, while a folder may lie
 * several missing levels below one that does.
 */
#include "Vorn/base/RenderPath.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/files/Paths.h"
#include "VornCore/control/RenderTarget.h"
#include "VornCore/text/HomePath.h"

namespace vorn::RenderPath {

namespace {

// The path with every link resolved; nothing when it does not exist.
std::optional<std::string> resolved(const std::string& path) {
    // With a null buffer realpath allocates the result itself, so it has to be released with free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// Roots are resolved like the targets, since a temporary folder reached through a link would
// otherwise never match a resolved path. A root that cannot be resolved is left out.
std::vector<std::string> roots() {
    std::vector<std::string> out;
    for (const std::string& root : {Paths::home(), Paths::temporaryDirectory()})
        if (auto real = resolved(root)) out.push_back(*real);
    return out;
}

// `path` with its folder's links resolved: the nearest folder up that exists, resolved, and the
// rest as written (which may not hold "." or ".." pieces).
Result<std::string, std::string> located(const std::string& shown) {
    const std::string path = HomePath::expanded(shown, Paths::home());
    if (path.empty() || path[0] != '/') return tl::unexpected("refused: " + shown + " is not a full path");
    std::string rest, up = path;
    while (up.size() > 1 && up.back() == '/') up.pop_back();
    // For "/a/b/c" where only "/a" exists, rest grows to "/c", then "/b/c", and is joined to the
    // resolved "/a". The climb ends at "/" at the latest.
    for (;;) {
        if (auto real = resolved(up)) return rest.empty() ? *real : (*real == "/" ? "" : *real) + rest;
        const size_t slash = up.rfind('/');
        const std::string piece = up.substr(slash + 1);
        // realpath cannot settle dots in a part that does not exist, and kept as written a ".."
        // could lead out of the folder that was checked.
        if (piece == "." || piece == "..") return tl::unexpected("refused: " + shown + " is not a plain path");
        rest = "/" + piece + rest;
        up = slash == 0 ? "/" : up.substr(0, slash);
    }
}

}  // namespace

Result<std::string, std::string> picture(const std::string& shown) {
    const std::string path = HomePath::expanded(shown, Paths::home());
    if (path.empty() || path[0] != '/') return tl::unexpected("refused: " + shown + " is not a full path");
    struct stat st {};
    // A link there would carry the picture elsewhere.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return tl::unexpected("refused: " + shown + " is a link");
    const std::string folderOf = Paths::parent(path);
    auto where = resolved(folderOf.empty() ? "/" : folderOf);
    if (!where) return tl::unexpected("refused: there is no folder " + folderOf);
    // A folder of "/" contributes nothing here, so the target is "/x.png" and not "//x.png".
    const std::string target = (*where == "/" ? "" : *where) + "/" + Paths::fileName(path);
    if (auto why = RenderTarget::refusal(shown, target, roots(), RenderTarget::Kind::picture)) return tl::unexpected(*why);
    return target;
}

Result<std::string, std::string> folder(const std::string& shown) {
    auto where = located(shown);
    if (!where) return where;
    if (auto why = RenderTarget::refusal(shown, *where, roots(), RenderTarget::Kind::folder)) return tl::unexpected(*why);
    return *where;
}

}  // namespace vorn::RenderPath
