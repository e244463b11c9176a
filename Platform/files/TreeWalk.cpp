/*
 * Lists a folder tree by recursion into one shared list. Each call reads a folder's names
 * completely, sorts them, then adds an entry for each name and descends into it if it is a folder.
 * The first failure at any depth ends the whole walk, and the entries gathered so far are dropped.
 */
#include "Platform/files/TreeWalk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorn::TreeWalk {

namespace {

Result<void, std::string> walkInto(const std::string& root, const std::string& relative, std::vector<Entry>& out,
                                   int depth) {
    // The root has depth 0, so folders up to 64 levels below it are read and one at level 65 is
    // refused.
    if (depth > 64) return tl::unexpected("folders nested too deep at " + relative);
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return tl::unexpected(folder + ": " + std::strerror(errno));
    // Names are collected and the folder closed before any descent, so the recursion holds no more
    // than one folder open at a time.
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + rel;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) return tl::unexpected(full + ": " + std::strerror(errno));
        Entry e;
        e.path = rel;
        if (S_ISLNK(st.st_mode)) {
            e.kind = Entry::Kind::link;
            // Some file systems report size 0 for links, so the buffer gets 256 bytes of slack.
            // readlink adds no terminator; its count sets the final length.
            std::string target(size_t(std::max<off_t>(st.st_size, 0)) + 256, '\0');
            ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
            if (n < 0) return tl::unexpected(full + ": " + std::strerror(errno));
            target.resize(size_t(n));
            e.linkTarget = target;
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = Entry::Kind::directory;
        } else if (S_ISREG(st.st_mode)) {
            e.kind = Entry::Kind::file;
            e.executable = (st.st_mode & S_IXUSR) != 0;
        }
        // Added before the descent, so a folder precedes its contents.
        out.push_back(e);
        if (e.kind == Entry::Kind::directory)
            if (auto inner = walkInto(root, rel, out, depth + 1); !inner) return inner;
    }
    return {};
}

}  // namespace

Result<std::vector<Entry>, std::string> walk(const std::string& root) {
    std::vector<Entry> out;
    if (auto done = walkInto(root, "", out, 0); !done) return tl::unexpected(done.error());
    return out;
}

}  // namespace vorn::TreeWalk
