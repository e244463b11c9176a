#pragma once
// Building one link's card off the main thread: the guarded GET (every hop's host vetted as public,
// the connection pinned to the vetted address, redirects taken one at a time up to four, size caps
// by kind), the video service's oEmbed answer or the page's own metadata, and the preview image
// saved beside the card file. It holds only copies, so a fetch outlives nothing it needs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/messages/URLCard.h"

namespace vorn {

class URLSession;

struct LinkPreviewFetch {
    // A host's numeric addresses, or the reason there are none.
    using Resolve = std::function<Result<std::vector<std::string>, std::string>(const std::string& host)>;
    // The address a connection to a vetted address really goes to (the vetted one itself, but for tests).
    using Dial = std::function<std::string(const std::string& vetted)>;

    enum class Kind { page, oEmbed, image };
    struct Answer {
        std::string url;  // where the body finally came from
        std::string bytes;
        std::string contentType;
    };

    static constexpr std::size_t pageCap = 524'288;
    static constexpr std::size_t oEmbedCap = 65'536;
    static constexpr std::size_t imageCap = 5'242'880;
    static constexpr int maxRedirects = 4;
    static constexpr std::size_t maxLinkCharacters = 2'000;

    std::string dir;
    Resolve resolve;
    Dial dial;
    std::shared_ptr<URLSession> session;

    // The address to connect to when every address of the URL's host is public and the URL is plain
    // http(s) without a user or password; none otherwise.
    std::optional<std::string> vet(const std::string& url) const;
    std::optional<Answer> fetch(const std::string& url, Kind kind) const;
    // The card of `link`, with its preview image saved under `dir`; none when it has none.
    std::optional<URLCard::Card> build(const std::string& link) const;
    // The cache name stem of a link: the first 32 hex digits of its SHA-256.
    static std::string name(const std::string& link);
};

}  // namespace vorn
