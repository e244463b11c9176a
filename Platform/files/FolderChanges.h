#pragma once
// The entries of a folder that changed since the owner last looked, gathered by the kernel (inotify)
// and read only when the owner looks: for a folder whose files are rewritten often by writers the
// owner can tell apart and pass over (a heartbeat), where a watch on the run loop would wake the
// process at every rewrite. The folder need not exist; its appearing or going is a change of
// everything.
#include <string>
#include <vector>

namespace vorn {

class FolderChanges {
public:
    explicit FolderChanges(std::string path);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // False when the kernel gave no inotify instance: the owner must look for itself then.
    bool active() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // What changed since the last call (or since the watch began).
    struct Changes {
        // Everything may have changed: the folder appeared or went, or the kernel's queue overflowed.
        bool all = false;
        // The names of the entries added, removed, renamed to or from, or written and closed, once
        // each, in the order of their first change.
        std::vector<std::string> names;
        bool empty() const { return !all && names.empty(); }
    };
    Changes take();

private:
    void arm();

    std::string path_;
    int fd_ = -1;
    int wd_ = -1;
};

}  // namespace vorn
