/*
 * Turns inotify events into callbacks on the run loop, through one descriptor shared by all
 * subscriptions. A plain watch covers one file or folder and ends when that is deleted or moved. A
 * follower also watches the parent folder, so it lasts while files of the same name come and go.
 * Kernel watches are counted by descriptor, because several subscriptions can share one. Each
 * wake-up first gathers the events per subscription, then calls back, and last cancels the ended
 * watches.
 */
#include "Platform/files/FileWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "Platform/files/Paths.h"

namespace vorn {

namespace {
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_CLOSE_WRITE;
constexpr uint32_t kDirEntries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

off_t sizeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}
}  // namespace

FileWatcher::FileWatcher(RunLoop& loop) : loop_(loop) {
    // Non-blocking, as onReadable() reads until the queue is empty and would otherwise hang the
    // loop there.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("file watcher: inotify_init1 failed");
    watchId_ = loop_.watch(fd_, RunLoop::Readable, [this](unsigned) { onReadable(); });
}

FileWatcher::~FileWatcher() {
    // Unwatched before the close, so the loop never polls a closed descriptor.
    loop_.unwatch(watchId_);
    ::close(fd_);
}

std::optional<int> FileWatcher::addWatch(const std::string& path, uint32_t mask) {
    // inotify gives the same descriptor for the same inode, and a plain second add would replace
    // its mask. IN_MASK_ADD merges them, so an earlier subscription keeps its events.
    int wd = ::inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
    if (wd < 0) return std::nullopt;
    wdRefs_[wd]++;
    return wd;
}

void FileWatcher::dropWd(int wd) {
    if (wd < 0) return;
    auto it = wdRefs_.find(wd);
    if (it == wdRefs_.end()) return;
    // With two subscriptions on one file the count is 2; the first drop leaves the kernel watch in
    // place and the second removes it.
    if (--it->second <= 0) {
        ::inotify_rm_watch(fd_, wd);
        wdRefs_.erase(it);
    }
}

std::optional<uint64_t> FileWatcher::watch(const std::string& path, unsigned mask, Callback callback) {
    uint32_t m = kFileMask;
    if (Paths::isDirectory(path)) m |= kDirEntries;
    auto wd = addWatch(path, m);
    if (!wd) return std::nullopt;
    uint64_t id = nextId_++;
    Sub sub;
    sub.wd = *wd;
    sub.mask = mask;
    sub.callback = std::move(callback);
    sub.path = path;
    sub.size = sizeOf(path);
    subs_[id] = std::move(sub);
    return id;
}

void FileWatcher::armFollowedFile(Sub& sub) {
    if (sub.wd >= 0) dropWd(sub.wd);
    sub.wd = -1;
    // When the file is missing wd stays -1, and the folder watch arms it once the name appears.
    if (auto wd = addWatch(sub.path, kFileMask)) sub.wd = *wd;
    sub.size = sizeOf(sub.path);
}

std::optional<uint64_t> FileWatcher::follow(const std::string& path, Callback callback) {
    std::string dir = Paths::parent(path);
    auto dirWd = addWatch(dir, kDirEntries | IN_CLOSE_WRITE | IN_MODIFY);
    // The folder must exist; the file itself need not.
    if (!dirWd) return std::nullopt;
    uint64_t id = nextId_++;
    Sub sub;
    sub.follower = true;
    sub.dirWd = *dirWd;
    sub.name = Paths::fileName(path);
    sub.path = path;
    sub.mask = FileAll;
    sub.callback = std::move(callback);
    armFollowedFile(sub);
    subs_[id] = std::move(sub);
    return id;
}

void FileWatcher::cancel(uint64_t id) {
    auto it = subs_.find(id);
    // An unknown id is ignored, so an ended watch that its callback has already cancelled does no
    // harm here.
    if (it == subs_.end()) return;
    dropWd(it->second.wd);
    dropWd(it->second.dirWd);
    subs_.erase(it);
}

void FileWatcher::onReadable() {
    alignas(inotify_event) char buf[16384];
    // Collect events per subscription first, then call back, so that callbacks may add or cancel
    // watches freely.
    std::map<uint64_t, unsigned> pending;
    std::vector<uint64_t> ended;
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // The length covers the name's padding, so this lands on the next event.
            p += sizeof(inotify_event) + ev->len;
            std::string name = ev->len ? std::string(ev->name) : std::string();
            for (auto& [id, sub] : subs_) {
                unsigned events = 0;
                if (sub.follower && ev->wd == sub.dirWd && !name.empty() && name == sub.name) {
                    // A new file under the followed name, created or renamed into place, needs its
                    // own watch and is reported as a write.
                    if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                        armFollowedFile(sub);
                        events |= FileWrite;
                    }
                    if (ev->mask & IN_DELETE) events |= FileDelete;
                    if (ev->mask & IN_MOVED_FROM) events |= FileRename;
                } else if (ev->wd == sub.wd && sub.wd >= 0) {
                    if (ev->mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
                        if (ev->mask & IN_MODIFY) events |= FileWrite;
                        off_t size = sizeOf(sub.path);
                        // Growth is judged against the last size seen: 100 to 150 is an extension,
                        // 150 to 20 is not, and 20 then becomes the base for the next event.
                        if (size > sub.size) events |= FileExtend;
                        sub.size = size;
                    }
                    // For a watched folder, a change in its entries counts as a write to it.
                    if (ev->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) events |= FileWrite;
                    if (ev->mask & IN_ATTRIB) events |= FileAttrib;
                    if (ev->mask & IN_DELETE_SELF) events |= FileDelete;
                    if (ev->mask & IN_MOVE_SELF) events |= FileRename;
                    if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                        if (sub.follower) {
                            // The name may already hold a new file (save-by-rename); re-arm on it.
                            dropWd(sub.wd);
                            sub.wd = -1;
                            if (Paths::exists(sub.path)) armFollowedFile(sub);
                        } else if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                            // Only noted here, because cancelling would erase from the map being
                            // walked and lose the final callback.
                            ended.push_back(id);
                        }
                    }
                }
                // A shared kernel watch can deliver kinds that this subscription did not ask for.
                events &= sub.mask;
                if (events) pending[id] |= events;
            }
        }
    }
    for (auto& [id, events] : pending) {
        // Looked up again, since an earlier callback may have cancelled this one.
        auto it = subs_.find(id);
        if (it == subs_.end()) continue;
        // A copy, so a callback that cancels its own subscription does not destroy the function
        // while it runs.
        auto cb = it->second.callback;
        if (cb) cb(events);
    }
    for (uint64_t id : ended) cancel(id);
}

}  // namespace vorn
