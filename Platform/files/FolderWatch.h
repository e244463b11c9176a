#pragma once
// A folder's changes through inotify, delivered on a run loop: an entry added, removed or renamed,
// or a file in it written and closed. The folder need not exist: until it does, the nearest folder
// above it that exists is watched for the path to appear, and its appearing is a change too (so is
// its going). One callback per batch of events read together.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/core/RunLoop.h"

namespace vorn {

class FolderWatch {
public:
    FolderWatch(std::string path, std::function<void()> changed, RunLoop& loop = RunLoop::main());
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the kernel gave no watch at all (inotify unavailable or out of watches): the owner
    // must look for itself then.
    bool active() const { return wd_ >= 0; }
    const std::string& path() const { return path_; }
    // Whether the folder itself is watched now (it exists), rather than a folder above it.
    bool onFolder() const { return active() && watched_ == path_; }

private:
    void arm();
    void onReadable();

    std::string path_;
    std::function<void()> changed_;
    RunLoop& loop_;
    int fd_ = -1;
    int wd_ = -1;
    std::string watched_;
    uint64_t loopWatch_ = 0;
};

}  // namespace vorn
