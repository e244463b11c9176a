#include "Platform/files/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace vorn {

namespace {
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF;
// The folder itself: its entries and the files written in it.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | kSelfGone | IN_ONLYDIR;
// A folder above it: only a name appearing there can bring the path nearer.
constexpr uint32_t kAboveMask = IN_CREATE | IN_MOVED_TO | kSelfGone | IN_ONLYDIR;

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

FolderWatch::FolderWatch(std::string path, std::function<void()> changed, RunLoop& loop)
    : path_(std::move(path)), changed_(std::move(changed)), loop_(loop) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    loopWatch_ = loop_.watch(fd_, RunLoop::Readable, [this](unsigned) { onReadable(); });
    arm();
}

FolderWatch::~FolderWatch() {
    if (fd_ < 0) return;
    loop_.unwatch(loopWatch_);
    ::close(fd_);
}

void FolderWatch::arm() {
    if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    watched_.clear();
    std::string at = path_;
    for (;;) {
        const int wd = ::inotify_add_watch(fd_, at.c_str(), at == path_ ? kFolderMask : kAboveMask);
        if (wd >= 0) {
            wd_ = wd;
            watched_ = at;
            return;
        }
        // Only a missing folder sends the watch up; any other refusal leaves it without one.
        if ((errno != ENOENT && errno != ENOTDIR) || at == "/" || at == ".") return;
        at = parentOf(at);
    }
}

void FolderWatch::onReadable() {
    alignas(inotify_event) char buf[8192];
    bool change = false, rearm = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->wd != wd_) continue;  // a watch already replaced
            if (ev->mask & (kSelfGone | IN_IGNORED)) {
                // The folder (or the one above it) went: look again from the path down.
                rearm = true;
                change = change || watched_ == path_;
            } else if (watched_ == path_) {
                change = true;
            } else {
                rearm = true;  // something appeared above: perhaps the next step of the path
            }
        }
    }
    if (rearm) {
        const bool wasOnFolder = watched_ == path_;
        arm();
        // The folder appeared (perhaps with files already in it).
        if (!wasOnFolder && watched_ == path_) change = true;
    }
    if (change && changed_) changed_();
}

}  // namespace vorn
