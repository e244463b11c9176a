/*
 * Builds a link's preview card from blocking web requests, so it belongs off the main thread. The
 * video service's answer is tried first, then the page's own metadata, and last the picture that
 * either one named. All of them go through the same guarded fetch, which vets the host before each
 * request and follows redirects itself. A failure before a title is known gives no card, while a
 * failed picture only leaves the card without one.
 */
#include "Vorn/tiles/messages/LinkPreviewFetch.h"


#include "Platform/files/AtomicFile.h"
#include "Platform/net/URLSession.h"
#include "Platform/net/WebAddress.h"
#include "Platform/security/SHA256.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (compatible; facebookexternalhit/1.1; vorn-link-preview)";

struct KindRule {
    const char* accept;
    std::size_t cap;
    bool truncate;  // over the cap: keep the first bytes (pages) rather than fail
};

// A page cut at its cap is still useful, as its metadata normally sits near the top. Cut JSON or a
// cut image is not, so those kinds do not ask for truncation.
KindRule rule(LinkPreviewFetch::Kind kind) {
    switch (kind) {
    case LinkPreviewFetch::Kind::page: return {"text/html,application/xhtml+xml", LinkPreviewFetch::pageCap, true};
    case LinkPreviewFetch::Kind::oEmbed: return {"application/json", LinkPreviewFetch::oEmbedCap, false};
    case LinkPreviewFetch::Kind::image: return {"image/*", LinkPreviewFetch::imageCap, false};
    }
    return {"*/*", 0, false};
}

// Other 3xx codes, such as 304, are not followed and then fail the fetch's check for a 2xx status.
bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// A missing header reads as empty, which the callers treat as a redirect without a target or as a
// page that is not HTML.
std::string header(const URLResponse& response, const std::string& name) {
    auto it = response.headers.find(name);
    return it == response.headers.end() ? std::string() : it->second;
}

using Found = URLCard::PageMeta;

// The video service's own title, author and thumbnail; none when it gives no title.
std::optional<Found> fromOEmbed(const LinkPreviewFetch& fetcher, const std::string& link) {
    auto request = URLCard::youtubeOEmbed(link);
    // For a link that yields no such request nothing is sent, and the caller goes on to the page
    // itself.
    if (!request) return std::nullopt;
    auto answer = fetcher.fetch(*request, LinkPreviewFetch::Kind::oEmbed);
    if (!answer) return std::nullopt;
    return URLCard::oEmbed(answer->bytes);
}

// The page's own metadata, its image made absolute against where the page finally came from.
std::optional<Found> fromPage(const LinkPreviewFetch& fetcher, const std::string& link) {
    auto answer = fetcher.fetch(link, LinkPreviewFetch::Kind::page);
    // A substring test on the lowered type lets parameters and XHTML through: both "Text/HTML;
    // charset=utf-8" and "application/xhtml+xml" pass.
    if (!answer || UnicodeText::lower(answer->contentType).find("html") == std::string::npos) return std::nullopt;
    const URLCard::PageMeta meta = URLCard::parse(UnicodeText::sanitized(std::move(answer->bytes)));
    // The title is the one field a card cannot do without; description, site and image may be
    // empty.
    if (meta.title.empty()) return std::nullopt;
    Found found = meta;
    // Relative to where the page finally came from; an address that does not resolve is none.
    found.image.clear();
    if (!meta.image.empty())
        if (auto image = WebAddress::resolve(answer->url, meta.image)) found.image = image->absolute;
    return found;
}

}  // namespace

std::string LinkPreviewFetch::name(const std::string& link) { return SHA256::hex(link).substr(0, 32); }

std::optional<std::string> LinkPreviewFetch::vet(const std::string& url) const {
    auto address = WebAddress::parse(url);
    if (!address || (address->scheme != "http" && address->scheme != "https")) return std::nullopt;
    if (address->host.empty() || address->hasUser || address->hasPassword) return std::nullopt;
    // Without a resolver the lookup counts as failed, so the URL is refused.
    auto resolved = resolve ? resolve(address->host) : Result<std::vector<std::string>, std::string>(unexpected(std::string("no resolver")));
    if (!resolved || resolved->empty()) return std::nullopt;
    // One address that is not public refuses the whole host, even when the others are public.
    for (const std::string& numeric : *resolved)
        if (!URLCard::isPublic(numeric)) return std::nullopt;
    return resolved->front();
}

std::optional<LinkPreviewFetch::Answer> LinkPreviewFetch::fetch(const std::string& url, Kind kind) const {
    const KindRule how = rule(kind);
    std::string current = url;
    // The count is compared before it is raised, so four redirects are followed and a fifth ends
    // the fetch: at most five requests for one call.
    for (int redirects = 0;;) {
        // Every hop is vetted again, and the transfer goes to the address vetted, never to a second
        // answer of the resolver.
        auto address = vet(current);
        if (!address || !session) return std::nullopt;
        URLRequest request;
        request.url = current;
        request.headers = {{"User-Agent", kUserAgent}, {"Accept", how.accept}, {"Accept-Language", "en"}};
        // The session must hand redirects back, or it would follow them to hosts that were never
        // vetted.
        request.followRedirects = false;
        request.timeoutSeconds = 15;
        request.idleTimeoutSeconds = 8;
        request.bodyCap = how.cap;
        request.truncateOverCap = how.truncate;
        // Widened before multiplying so that the product cannot wrap in a narrower size type. For
        // a page it is 524,288 * 4 = 2,097,152 bytes.
        request.declaredLengthCap = std::uint64_t(how.cap) * 4;
        request.connectTo = dial ? dial(*address) : *address;
        // A proxy would look the host up itself and could connect to an address other than the
        // vetted one.
        request.noProxy = true;
        URLTaskResult result = session->perform(request);
        if (!result.response) return std::nullopt;
        const URLResponse& response = *result.response;
        if (isRedirect(response.status)) {
            const std::string location = header(response, "location");
            if (location.empty()) return std::nullopt;
            // Resolved against the current hop, not the first URL, so a relative location after
            // several redirects leads to the right host.
            auto next = WebAddress::resolve(current, location);
            if (!next || redirects == maxRedirects) return std::nullopt;
            ++redirects;
            current = next->absolute;
            continue;
        }
        if (response.status < 200 || response.status > 299) return std::nullopt;
        return Answer{current, response.body, header(response, "content-type")};
    }
}

std::optional<URLCard::Card> LinkPreviewFetch::build(const std::string& link) const {
    if (UnicodeText::characterCount(link) > maxLinkCharacters) return std::nullopt;
    auto address = WebAddress::parse(link);
    if (!address || address->host.empty()) return std::nullopt;
    std::string host = UnicodeText::lower(address->host);
    auto found = fromOEmbed(*this, link);
    // The page is fetched only when the video service gave nothing, so most of the cost of a
    // second request is spared for a video link.
    if (!found) found = fromPage(*this, link);
    if (!found) return std::nullopt;
    // Only a prefix is removed, and only from the card's host text; the requests use the link as
    // given.
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
    URLCard::Card card{link, host, found->title, found->description, found->site, ""};
    if (!found->image.empty() && WebAddress::parse(found->image)) {
        // The picture is named after the page's link, not its own address.
        if (auto image = fetch(found->image, Kind::image))
            if (auto ext = URLCard::imageExt(image->bytes)) {
                // The extension comes from the image's bytes, not from the declared type. The stem
                // is the card file's own, so a later fetch of the same link with the same type
                // replaces the picture.
                const std::string path = dir + "/" + name(link) + "." + *ext;
                // The path goes on the card only once the file is written, because the cache
                // rejects a card whose picture file is missing.
                if (writeFileAtomically(path, image->bytes, {.mode = 0644, .createParents = 0755})) card.image = path;
            }
    }
    return card;
}

}  // namespace vorn
