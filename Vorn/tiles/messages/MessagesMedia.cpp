#include "Vorn/tiles/messages/MessagesMedia.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/media/MediaPoster.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/security/SHA256.h"
#include "Vorn/base/Log.h"
#include "VornCore/messages/MovieTrackSize.h"

namespace vorn {

namespace {

using Kind = MessagesProvider::Media::Kind;

struct Failure {
    double at = 0;
    int tries = 0;
};

// The shared tables, touched on the main thread only.
struct Tables {
    std::map<std::string, std::shared_ptr<const Image>> cache;
    std::set<std::string> pending;
    std::set<std::string> fetching;
    std::map<std::string, std::int64_t> fetchedSize;
    std::map<std::string, Failure> unavailable;
    std::map<std::string, MediaRules::Size> pixelSizes;  // of picture and video files, by path
};

Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

double now() { return RunLoop::main().now(); }

void post(const std::string& id) { NotificationCenter::defaultCenter().post(MessagesMedia::mediaArrived, &id); }

// A regular file (a link is not followed) of 1 to `cap` bytes.
std::optional<std::uint64_t> regularSize(const std::string& path, std::uint64_t cap) {
    auto attributes = FileSystem::attributes(path);
    if (!attributes || !attributes->regular) return std::nullopt;
    auto size = FileSystem::size(path);
    if (!size || *size == 0 || *size > cap) return std::nullopt;
    return size;
}

// A picture no larger than `longest` pixels on its longer side.
std::shared_ptr<const Image> thumbnail(const std::string& path, int longest) {
    auto image = Image::load(path);
    if (!image) return nullptr;
    const double w = image->bitmap().width(), h = image->bitmap().height();
    if (w < 1 || h < 1) return nullptr;
    const double s = std::min(1.0, longest / std::max(w, h));
    if (s >= 1) return std::make_shared<Image>(Image(image->bitmap(), 1));
    return std::make_shared<Image>(
        Image(image->bitmap(), 1).scaled(CGSize(std::max(1.0, std::round(w * s)), std::max(1.0, std::round(h * s))), 1));
}

// The first video track's turned size, read from the file's "moov" box (wherever it sits among the
// top-level boxes); none when the file holds none or it is malformed.
std::optional<MediaRules::Size> movieSize(const std::string& path) {
    auto file = ReadOnlyFile::at(path);
    if (!file || !file->isRegular()) return std::nullopt;
    const std::uint64_t end = file->size().value_or(0);
    constexpr std::uint64_t moovCap = 64ull << 20;  // far above any real movie's index
    std::uint64_t at = 0;
    for (int boxes = 0; at + 8 <= end && boxes < 4096; ++boxes) {
        std::string head;
        file->readAt(at, 16, head);
        auto box = MovieTrackSize::header(head, end - at);
        if (!box) return std::nullopt;
        if (box->type == "moov") {
            const std::uint64_t length = box->size - box->headerSize;
            if (length > moovCap) return std::nullopt;
            std::string moov;
            if (file->readAt(at + box->headerSize, length, moov) != length) return std::nullopt;
            return MovieTrackSize::videoSize(moov);
        }
        at += box->size;
    }
    return std::nullopt;
}

// The turned size of a video record's usable file, read once per file.
std::optional<MediaRules::Size> videoFileSize(const MessagesProvider::Media& media) {
    if (media.kind != Kind::video) return std::nullopt;
    auto file = MessagesMedia::usable(media);
    if (!file) return std::nullopt;
    Tables& t = tables();
    auto it = t.pixelSizes.find(*file);
    if (it == t.pixelSizes.end()) it = t.pixelSizes.emplace(*file, movieSize(*file).value_or(MediaRules::Size{})).first;
    if (it->second.w <= 0 || it->second.h <= 0) return std::nullopt;
    return it->second;
}

}  // namespace

MessagesMedia::FetchBytes MessagesMedia::fetchBytes;

std::string MessagesMedia::remoteDir() { return Paths::caches() + "/messages-remote"; }

std::string MessagesMedia::copyPath(const std::string& id, Kind kind, const std::optional<std::string>& mime) {
    return remoteDir() + "/" + SHA256::hex(id).substr(0, 32) + "." + MediaRules::extension(kind, mime);
}

void MessagesMedia::reset() { tables() = Tables{}; }

std::optional<std::string> MessagesMedia::usable(const Media& media) {
    if (media.state.state != Media::State::Case::ready) return std::nullopt;
    const std::uint64_t cap = MediaRules::cap(media.kind);
    if (!media.path.empty() && media.path[0] == '/' && regularSize(media.path, cap)) return media.path;
    return remote(media.id, media.kind, media.mime, cap, media.bytes);
}

std::optional<std::string> MessagesMedia::remote(const std::string& id, Kind kind, const std::optional<std::string>& mime,
                                                 std::uint64_t cap, std::optional<std::int64_t> expected) {
    if (!fetchBytes || !MessagesProvider::bytesID(nlohmann::json(id))) return std::nullopt;
    Tables& t = tables();
    const std::string path = copyPath(id, kind, mime);
    if (auto size = regularSize(path, cap)) {
        if (!expected || *expected < 1 || std::int64_t(*size) == *expected) return path;
        if (auto it = t.fetchedSize.find(id); it != t.fetchedSize.end() && it->second == std::int64_t(*size)) return path;
        Log::warn(fmt::format("messages: media-bytes {} \u2014 cached {} bytes, provider says {}: refetching once", id, *size,
                              *expected));
        FileSystem::remove(path);
    }
    if (auto it = t.unavailable.find(id); it != t.unavailable.end())
        if (now() - it->second.at < MediaRules::pause(it->second.tries)) return std::nullopt;
    if (!t.fetching.insert(id).second) return std::nullopt;
    // The id stays marked as fetching until its copy has landed or failed: an ask while the copy is
    // being written would otherwise fetch the same bytes again.
    fetchBytes(id, [id, path, cap, expected](std::optional<std::string> bytes) {
        if (!bytes || bytes->empty() || bytes->size() > cap) return failed(id, bytes);
        // Up to 1 GiB: written off the main thread, the tables updated back on it.
        RunLoop::Poster poster = RunLoop::main().poster();
        auto shared = std::make_shared<std::string>(std::move(*bytes));
        Background::run("vorn.media.write", [poster, id, path, expected, shared] {
            const bool wrote = writeFileAtomically(path, *shared, {.mode = 0644, .createParents = 0755}).has_value();
            poster.post([id, path, expected, shared, wrote] {
                if (wrote) landed(id, path, expected);
                else failed(id, *shared);
            });
        });
    });
    return std::nullopt;
}

void MessagesMedia::landed(const std::string& id, const std::string& path, std::optional<std::int64_t> expected) {
    Tables& t = tables();
    t.fetching.erase(id);
    const auto size = FileSystem::size(path).value_or(0);
    t.unavailable.erase(id);
    t.fetchedSize[id] = std::int64_t(size);
    if (expected && *expected > 0 && *expected != std::int64_t(size))
        Log::warn(fmt::format("messages: media-bytes {} \u2014 {} bytes cached; provider reported {} \u2014 keeping what it served",
                              id, size, *expected));
    else
        Log::info(fmt::format("messages: media-bytes {} \u2014 {} bytes cached", id, size));
    post(id);
}

void MessagesMedia::failed(const std::string& id, const std::optional<std::string>& bytes) {
    tables().fetching.erase(id);
    Failure& f = tables().unavailable[id];
    f.tries += 1;
    f.at = now();
    const double pause = MediaRules::pause(f.tries);
    const std::string what = bytes ? fmt::format("{} bytes, not stored", bytes->size()) : std::string("not available");
    Log::warn(fmt::format("messages: media-bytes {} \u2014 {} \u2014 try {}, next in {} s", id, what, f.tries, int(pause)));
    // Views ask again once the pause is over, which starts the next fetch; from the sixth failure on
    // only a later ask does.
    if (f.tries <= 5) RunLoop::main().after(pause + 0.1, [id] { post(id); });
}

MediaRules::Size MessagesMedia::naturalSize(const Media& media) {
    if (media.w && media.h && *media.w > 0 && *media.h > 0) return {double(*media.w), double(*media.h)};
    if (auto size = videoFileSize(media)) return *size;
    return {1280, 720};
}

MediaRules::Size MessagesMedia::displaySize(const Media& media) {
    double w = media.w.value_or(0), h = media.h.value_or(0);
    if (!(w > 0 && h > 0)) {
        if (auto size = videoFileSize(media)) {
            w = size->w;
            h = size->h;
        }
    }
    if (!(w > 0 && h > 0) && media.kind == Kind::image) {
        if (auto file = usable(media)) {
            Tables& t = tables();
            auto it = t.pixelSizes.find(*file);
            if (it == t.pixelSizes.end()) {
                // From the file's header, upright: never a full decode while laying out.
                MediaRules::Size pixels;
                if (auto size = Image::pixelSizeOfFile(*file)) pixels = {size->width, size->height};
                it = t.pixelSizes.emplace(*file, pixels).first;
            }
            w = it->second.w;
            h = it->second.h;
        }
    }
    return MediaRules::display(w, h);
}

std::shared_ptr<const Image> MessagesMedia::image(const Media& media, std::function<void()> ready) {
    auto file = usable(media);
    if (!file) return nullptr;
    Tables& t = tables();
    if (auto it = t.cache.find(*file); it != t.cache.end()) return it->second;
    if ((media.kind != Kind::image && media.kind != Kind::video) || !t.pending.insert(*file).second) return nullptr;
    if (media.kind == Kind::video) {
        // The frame at half a second, read by the media library on a thread of its own.
        MediaPoster::read(*file, 0.5, 640, [key = *file, ready = std::move(ready)](const MediaPoster& read) {
            tables().pending.erase(key);
            if (!read.poster.isValid()) return;
            tables().cache[key] = std::make_shared<const Image>(read.poster);
            if (ready) ready();
        });
        return nullptr;
    }
    // Pictures come out of the decoder upright (EXIF orientation applied).
    RunLoop::Poster poster = RunLoop::main().poster();
    Background::run("vorn.media.thumb", [poster, key = *file, ready = std::move(ready)] {
        auto picture = thumbnail(key, 640);
        poster.post([key, picture, ready] {
            tables().pending.erase(key);
            if (!picture) return;
            tables().cache[key] = picture;
            if (ready) ready();
        });
    });
    return nullptr;
}

std::shared_ptr<const Image> MessagesMedia::avatar(const std::string& path, int pixels) {
    const std::string key = "avatar:" + path;
    Tables& t = tables();
    if (auto it = t.cache.find(key); it != t.cache.end()) return it->second;
    if (!regularSize(path, MediaRules::avatarCap)) return nullptr;
    // A file that does not decode is remembered too, so a redraw does not try it again.
    return t.cache[key] = thumbnail(path, std::max(1, pixels));
}

}  // namespace vorn
