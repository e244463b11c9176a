#pragma once
// Message media turned into something the tile can show: a local file for a record (the provider's
// own file, else a copy fetched by identifier through the provider, kept in the caches and refetched
// with growing pauses after failures), the natural and on-screen sizes of pictures and videos,
// thumbnails decoded off the main thread, and small avatar pictures. "vorn.messages.mediaArrived" is
// posted (object: a `const std::string*` identifier) when a copy lands, and again after a failure's
// pause so that views ask anew. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/graphics/Image.h"
#include "VornCore/messages/MediaRules.h"
#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class MessagesMedia {
public:
    using Media = MessagesProvider::Media;
    using FetchBytes = std::function<void(const std::string& id, std::function<void(std::optional<std::string>)> done)>;

    static constexpr char mediaArrived[] = "vorn.messages.mediaArrived";

    // Installed by the tile while its provider serves media bytes; the completion runs once, on the
    // main thread.
    static FetchBytes fetchBytes;

    // The local file holding the record's bytes, or none (a remote fetch may start).
    static std::optional<std::string> usable(const Media& media);
    // The local copy of `id`, or none (and a fetch may start). Avatars use it too.
    static std::optional<std::string> remote(const std::string& id, Media::Kind kind, const std::optional<std::string>& mime,
                                             std::uint64_t cap, std::optional<std::int64_t> expected);
    // Pixels: the record's own size, else a video file's first track turned upright, else 1280 × 720.
    static MediaRules::Size naturalSize(const Media& media);
    // Points: the block the record takes in the conversation.
    static MediaRules::Size displaySize(const Media& media);
    // The decoded thumbnail (at most 640 pixels on the longer side), or none while a decode runs;
    // `ready` is called on the main thread once one has been decoded. Keyed by the usable file, so
    // copies fetched by identifier each get their own.
    static std::shared_ptr<const Image> image(const Media& media, std::function<void()> ready);
    // A picture at most `pixels` on its longer side, from a regular file of at most 5 MiB; synchronous.
    static std::shared_ptr<const Image> avatar(const std::string& path, int pixels);

    // ~/Library/Caches/Vorn/messages-remote.
    static std::string remoteDir();
    static std::string copyPath(const std::string& id, Media::Kind kind, const std::optional<std::string>& mime);
    // Forgets every table (tests and a provider change).
    static void reset();

private:
    static void landed(const std::string& id, const std::string& path, std::optional<std::int64_t> expected);
    static void failed(const std::string& id, const std::optional<std::string>& bytes);
};

}  // namespace vorn
