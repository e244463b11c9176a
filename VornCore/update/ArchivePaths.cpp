/*
 * Judges archive paths as plain text, without touching the file system. Both checks split a path
 * at its slashes: an entry name is refused for any ".." step, while a link target may climb as
 * long as it stays below the root.
 */
#include "VornCore/update/ArchivePaths.h"

#include <vector>

namespace vorn::ArchivePaths {

namespace {

std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : path) {
        if (c == '/') {
            out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece is pushed even when empty, so the result has at least one element and the
    // pop_back in linkStaysInside is valid.
    out.push_back(piece);
    return out;
}

}  // namespace

bool safeEntry(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    for (const auto& part : parts(name))
        if (part == "..") return false;
    return true;
}

bool linkStaysInside(const std::string& linkPath, const std::string& target) {
    if (target.empty() || target[0] == '/') return false;
    // The link's folder, then the target's steps, never climbing above the root.
    std::vector<std::string> at = parts(linkPath);
    at.pop_back();
    std::vector<std::string> stack;
    for (const auto& p : at)
        if (!p.empty() && p != ".") stack.push_back(p);
    for (const auto& p : parts(target)) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            // For a link at "a/b", "../c" pops "a" and passes; "../../c" finds the stack empty and
            // is refused.
            if (stack.empty()) return false;
            stack.pop_back();
        } else {
            stack.push_back(p);
        }
    }
    return true;
}

}  // namespace vorn::ArchivePaths
