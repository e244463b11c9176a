// The installer's download: the archive goes straight to "Vorn.zip" in a new download folder and is
// hashed as it arrives (an archive does not fit a session's body cap); a bad status, an empty body or
// a digest other than the feed's removes it again.
#include <fcntl.h>
#include <unistd.h>

#include "Platform/audio/AudioSystem.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/net/URLSession.h"
#include "Platform/security/SHA256.h"
#include "Vorn/update/SelfInstaller.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/update/InstallFailure.h"

namespace vorn {

namespace {

// The archive file being written and its running digest, shared with the session's queue.
struct Incoming {
    // Holds -1 whenever no file is open. The completion handler closes the file itself and resets
    // this, so the destructor does not close the same descriptor twice.
    int fd = -1;
    SHA256 hash;
    // Counts the bytes received; zero at the end means an empty body.
    uint64_t bytes = 0;
    bool failed = false;
    ~Incoming() {
        if (fd >= 0) ::close(fd);
    }
};

// The file goes first because rmdir removes only an empty folder.
void removeDownload(const std::string& folder, const std::string& zip) {
    FileSystem::remove(zip);
    ::rmdir(folder.c_str());
}

}  // namespace

// Returns once the request is handed over. Every outcome, even a URL refused at once, reaches
// `done` through the loop's poster, so the caller has one path to handle.
void SelfInstaller::download(const UpdateChecker::Feed& feed, std::function<void(Result<std::string, std::string>)> done) {
    auto poster = loop_.poster();
    auto fail = [poster, done](InstallFailure failure) {
        poster.post([done, message = failure.message()] { done(unexpected(message)); });
    };
    if (!URLSession::isRequestableURL(feed.url)) return fail(InstallFailure::download("bad url"));
    std::string folder = Paths::join(settings_.temporaryFolder, "vorn-update-" + newUUIDString());
    std::string zip = Paths::join(folder, "Vorn.zip");
    if (!Paths::makeDirectories(folder, 0700)) return fail(InstallFailure::download("cannot create " + folder));
    auto incoming = std::make_shared<Incoming>();
    // O_EXCL makes the open fail if something already exists at that path, rather than write into
    // it.
    incoming->fd = ::open(zip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (incoming->fd < 0) {
        ::rmdir(folder.c_str());
        return fail(InstallFailure::download("cannot write " + zip));
    }
    {
        // Remembers which version this archive was offered as, keyed by its path, so that verify
        // can look it up later. The lock is needed because verify runs off the main thread.
        std::lock_guard lock(mutex_);
        offered_[zip] = feed.version;
    }
    URLRequest request;
    request.url = feed.url;
    request.ignoreCache = true;
    request.timeoutSeconds = settings_.downloadTimeout;
    request.bodyChunk = [incoming](const char* data, size_t size) {
        incoming->hash.update(data, size);
        incoming->bytes += size;
        size_t done = 0;
        // A single write may take fewer bytes than asked: of 100 bytes it may take 60, and the
        // next pass sends the remaining 40 from offset 60.
        while (done < size) {
            ssize_t n = ::write(incoming->fd, data + done, size - done);
            if (n <= 0) {
                incoming->failed = true;
                return false;
            }
            done += size_t(n);
        }
        return true;
    };
    std::string expected = feed.sha256.value_or("");
    session_.dataTask(std::move(request), [poster, done, incoming, folder, zip, expected](URLTaskResult result) {
        // Yields the first failure found, or nothing: transport, then status and size, then the
        // disk, then the digest. A 204 without a body therefore fails although its status is in
        // range.
        auto failure = [&]() -> std::optional<InstallFailure> {
            if (!result.response) return InstallFailure::download(result.error ? result.error->description : "no response");
            if (result.response->status < 200 || result.response->status > 299 || incoming->bytes == 0)
                return InstallFailure::download("empty or non-200 response");
            // Both results count, because a delayed write error may surface only at fsync or
            // close. The digest covers the bytes as received, so it would not reveal such a loss.
            bool synced = ::fsync(incoming->fd) == 0;
            bool closed = ::close(incoming->fd) == 0;
            incoming->fd = -1;
            if (!synced || !closed) return InstallFailure::download("cannot write " + zip);
            std::string got = incoming->hash.hexDigest();
            // The feed may spell its digest in capitals, so "AB12" matches a computed "ab12".
            if (UnicodeText::lower(expected) != got)
                return InstallFailure::checksum(expected.empty() ? "\u2014" : expected, got);
            return std::nullopt;
        }();
        if (failure) {
            // Runs before the message is posted, so the archive is already cleared away when the
            // caller hears of the failure. After a failed response the descriptor may still be
            // open; the file can be unlinked regardless, and Incoming closes it later.
            removeDownload(folder, zip);
            poster.post([done, message = failure->message()] { done(unexpected(message)); });
            return;
        }
        poster.post([done, zip] { done(zip); });
    });
}

}  // namespace vorn
