#pragma once
// The link-preview fetcher: a link's card at once from memory or the on-disk cache, else nothing yet
// while the link waits its turn; links are fetched one at a time in the order asked, in a background
// task, and each ending is recorded in memory and on disk (a card for 7 days, "no card" for an hour).
// "vorn.linkPreview.landed" is posted with the link (a `const std::string*` object) when a card is
// built. Main thread.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Vorn/tiles/messages/LinkPreviewFetch.h"
#include "VornCore/messages/URLCard.h"

namespace vorn {

class URLSession;

class LinkPreview : public std::enable_shared_from_this<LinkPreview> {
public:
    static constexpr char landed[] = "vorn.linkPreview.landed";
    static constexpr double cardLife = 604'800;
    static constexpr double noCardLife = 3'600;

    // The user's cache folder and the system resolver.
    LinkPreview();
    // `resolve` and `dial` replace the resolver and the connection's address (tests map public-looking
    // names to a loopback server).
    LinkPreview(std::string dir, LinkPreviewFetch::Resolve resolve, LinkPreviewFetch::Dial dial = nullptr);
    virtual ~LinkPreview() = default;
    LinkPreview(const LinkPreview&) = delete;
    LinkPreview& operator=(const LinkPreview&) = delete;

    // The card known for `link`; otherwise none, with the link queued for a fetch once. Never waits
    // for the network.
    virtual std::optional<URLCard::Card> card(const std::string& link);
    // Whether the fetcher may request `url`: http(s), no user or password, every address public.
    bool isPublic(const std::string& url) const;

    const std::string& dir() const { return dir_; }
    std::string cardFile(const std::string& link) const;
    // Links queued or being fetched.
    std::size_t pending() const { return asked_.size(); }

private:
    enum class Cached { none, card, noCard };
    // The cache file's answer: nothing usable (fetch it), a card, or a fresh "no card".
    std::pair<Cached, std::optional<URLCard::Card>> cached(const std::string& link) const;
    void pump();
    void store(const std::string& link, const std::optional<URLCard::Card>& card) const;
    LinkPreviewFetch fetcher();

    std::string dir_;
    LinkPreviewFetch::Resolve resolve_;
    LinkPreviewFetch::Dial dial_;
    std::map<std::string, std::optional<URLCard::Card>> mem_;
    std::set<std::string> asked_;
    std::deque<std::string> queue_;
    bool running_ = false;
    std::shared_ptr<URLSession> session_;
};

}  // namespace vorn
