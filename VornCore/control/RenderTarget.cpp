#include "VornCore/control/RenderTarget.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::RenderTarget {

namespace {

// Whether `path` is `root` or lies below it, by whole path components. The file system's root is
// no allowed folder (a home folder of "/" would allow everything).
bool within(std::string_view path, std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") return false;
    if (path == root) return true;
    return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

}  // namespace

std::optional<std::string> refusal(std::string_view shown, std::string_view resolved,
                                   const std::vector<std::string>& roots, Kind kind) {
    const std::string name(shown);
    if (resolved.empty() || resolved[0] != '/') return "refused: " + name + " is not a full path";
    if (kind == Kind::picture) {
        const size_t slash = resolved.rfind('/');
        const std::string file(resolved.substr(slash + 1));
        if (file.size() <= 4 || UnicodeText::lower(file.substr(file.size() - 4)) != ".png")
            return "refused: " + name + " is not a .png file";
    }
    for (const auto& root : roots)
        if (!root.empty() && within(resolved, root) && (kind == Kind::folder || resolved.size() > root.size()))
            return std::nullopt;
    return "refused: " + name + " is outside your home and temporary folders";
}

}  // namespace vorn::RenderTarget
