/*
 * Takes paths apart and puts them together purely as text, never asking the file system. Symbolic
 * links are therefore not followed, and ".." simply removes the name before it, whatever that name
 * is on disk.
 */
#include "VornCore/files/PathText.h"

#include <vector>

namespace vorn::PathText {

std::string standardised(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Each round skips past a slash or the end, so the loop also stops for an empty path, which
    // gives "/". A relative "a/b" comes out as "/a/b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (auto p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out += name;
    return out;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::optional<std::string> relative(std::string_view path, std::string_view root) {
    if (path == root) return std::string();
    // The general test below looks for a slash right after the root, which "/etc" lacks when the
    // root is "/".
    if (root == "/") {
        if (path.empty() || path.front() != '/') return std::nullopt;
        return std::string(path.substr(1));
    }
    // The length test guards the index that follows, and the slash test keeps "/a/bc" from
    // counting as below "/a/b".
    if (path.size() <= root.size() || path.substr(0, root.size()) != root || path[root.size()] != '/')
        return std::nullopt;
    return std::string(path.substr(root.size() + 1));
}

}  // namespace vorn::PathText
