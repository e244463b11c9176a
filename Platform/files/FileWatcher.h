#pragma once
// File watching through inotify, delivered on a run loop.
//
// watch() behaves like a file-system event source opened on one file or folder: it follows that
// file (its inode), reports writes, growth, deletion and renaming, and ends after the file is
// deleted or renamed away. follow() watches a path by name instead and survives an editor's
// save-by-rename: it reports every change to whatever file stands at the path.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"

namespace vorn {

enum FileEvent : unsigned {
    FileWrite = 1u,    // contents changed (for a folder: an entry was added, removed or renamed)
    FileExtend = 2u,   // the file grew
    FileDelete = 4u,   // the file was deleted (its last link removed)
    FileRename = 8u,   // the file was renamed or moved away
    FileAttrib = 16u,  // attributes changed
    FileAll = 31u,
};

class FileWatcher {
public:
    using Callback = std::function<void(unsigned events)>;

    explicit FileWatcher(RunLoop& loop = RunLoop::main());
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches the file or folder now at `path`; nullopt when it does not exist or cannot be watched.
    std::optional<uint64_t> watch(const std::string& path, unsigned mask, Callback callback);
    // Watches whatever file stands at `path` by name, also one created or replaced later.
    // The callback gets the events of the file, and FileWrite when a new file takes the name.
    // nullopt when the folder holding `path` does not exist.
    std::optional<uint64_t> follow(const std::string& path, Callback callback);
    void cancel(uint64_t id);
    bool active(uint64_t id) const { return subs_.count(id) != 0; }

private:
    struct Sub {
        int wd = -1;
        unsigned mask = 0;
        Callback callback;
        std::string path;
        off_t size = 0;
        // follow(): the folder watch and the file name inside it
        bool follower = false;
        int dirWd = -1;
        std::string name;
    };
    void onReadable();
    void armFollowedFile(Sub& sub);
    void dropWd(int wd);
    std::optional<int> addWatch(const std::string& path, uint32_t mask);

    RunLoop& loop_;
    int fd_ = -1;
    uint64_t watchId_ = 0;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Sub> subs_;
    std::map<int, int> wdRefs_;
};

}  // namespace vorn
