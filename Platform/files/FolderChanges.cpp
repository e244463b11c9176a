/*
 * Gathers inotify events on a non-blocking descriptor and turns them into a list of names when
 * take() is called. The constructor opens the descriptor and arm() puts the watch on the folder;
 * take() empties the queue, forgets the watch if the folder went, and tries arm() again. A
 * negative wd_ means that no folder is watched, so the next take() retries.
 */
#include "Platform/files/FolderChanges.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

namespace vorn {

namespace {
constexpr uint32_t kChangesFolderGone = IN_DELETE_SELF | IN_MOVE_SELF;
// IN_ONLYDIR makes the watch fail when something other than a folder stands at the path.
constexpr uint32_t kChangesMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | kChangesFolderGone | IN_ONLYDIR;
}  // namespace

FolderChanges::FolderChanges(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) arm();
}

FolderChanges::~FolderChanges() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderChanges::arm() {
    if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = ::inotify_add_watch(fd_, path_.c_str(), kChangesMask);
}

FolderChanges::Changes FolderChanges::take() {
    Changes out;
    if (fd_ < 0) {
        out.all = true;
        return out;
    }
    alignas(inotify_event) char buf[16384];
    bool gone = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        // With the queue empty, the non-blocking read returns -1, which ends the loop instead of
        // holding the caller.
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                out.all = true;
                continue;
            }
            if (ev->wd != wd_) continue;  // a watch already replaced
            if (ev->mask & (kChangesFolderGone | IN_IGNORED)) {
                gone = true;
                continue;
            }
            if (ev->len == 0) continue;
            std::string name(ev->name);  // the kernel pads the name with NULs
            if (std::find(out.names.begin(), out.names.end(), name) == out.names.end()) out.names.push_back(std::move(name));
        }
    }
    if (gone) {
        wd_ = -1;
        out.all = true;
    }
    // A folder not there at the last look is looked for again: its coming is a change of everything.
    if (wd_ < 0) {
        arm();
        if (wd_ >= 0) out.all = true;
    }
    // Once everything may have changed, a partial list of names would mislead.
    if (out.all) out.names.clear();
    return out;
}

}  // namespace vorn
