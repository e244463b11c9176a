/*
 * Answers a request for a link's card from memory, then from disk, and otherwise queues the link
 * for a background fetch. One job runs at a time: it works on a copied fetcher, posts its result
 * to the main loop, and there the result is recorded and the next job started. Members change only
 * on the main thread, so there is no lock. The object must be owned by a shared_ptr, since jobs
 * reach it through a weak pointer and do nothing if that is empty.
 */
#include "Vorn/tiles/messages/LinkPreview.h"

#include <chrono>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/net/NameResolver.h"
#include "Platform/net/URLSession.h"
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

LinkPreview::LinkPreview() : LinkPreview(Paths::caches() + "/link-previews", NameResolver::addresses) {}

LinkPreview::LinkPreview(std::string dir, LinkPreviewFetch::Resolve resolve, LinkPreviewFetch::Dial dial)
    : dir_(std::move(dir)), resolve_(std::move(resolve)), dial_(std::move(dial)) {}

std::string LinkPreview::cardFile(const std::string& link) const {
    return dir_ + "/" + LinkPreviewFetch::name(link) + ".json";
}

LinkPreviewFetch LinkPreview::fetcher() {
    // Made at the first fetch and then shared by the later ones.
    if (!session_) session_ = std::make_shared<URLSession>("vorn.linkpreview");
    return LinkPreviewFetch{dir_, resolve_, dial_, session_};
}

bool LinkPreview::isPublic(const std::string& url) const {
    // Vetting needs no session, so none is made for it. The resolver runs on the calling thread.
    return LinkPreviewFetch{dir_, resolve_, dial_, nullptr}.vet(url).has_value();
}

std::optional<URLCard::Card> LinkPreview::card(const std::string& link) {
    // An entry without a card is an answer too, and keeps the link from being queued again.
    if (auto it = mem_.find(link); it != mem_.end()) return it->second;
    auto [answer, card] = cached(link);
    if (answer != Cached::none) {
        mem_[link] = card;
        return card;
    }
    // The insert fails for a link already waiting or being fetched, so repeated calls, as from
    // redrawing, queue it once.
    if (asked_.insert(link).second) {
        queue_.push_back(link);
        pump();
    }
    return std::nullopt;
}

std::pair<LinkPreview::Cached, std::optional<URLCard::Card>> LinkPreview::cached(const std::string& link) const {
    const std::string path = cardFile(link);
    auto text = readWholeFile(path, 1 << 20);
    auto attributes = FileSystem::attributes(path);
    if (!text || !attributes) return {Cached::none, std::nullopt};
    const double age = std::chrono::duration<double>(std::chrono::system_clock::now() - attributes->modified).count();
    auto card = URLCard::cardFromJSON(*text);
    // The lifetime depends on what the file holds: a card three days old (259,200 s) is still
    // used, while a "no card" two hours old (7,200 s) is past 3,600 and is fetched again.
    if (age >= (card ? cardLife : noCardLife)) return {Cached::none, std::nullopt};
    if (!card) return {Cached::noCard, std::nullopt};
    // A card whose picture has gone is fetched again, picture and all.
    if (!card->image.empty() && !FileSystem::attributes(card->image)) return {Cached::none, std::nullopt};
    return {Cached::card, card};
}

void LinkPreview::pump() {
    if (running_ || queue_.empty()) return;
    running_ = true;
    const std::string link = queue_.front();
    queue_.pop_front();
    std::weak_ptr<LinkPreview> weak = weak_from_this();
    LinkPreviewFetch work = fetcher();
    RunLoop::Poster poster = RunLoop::main().poster();
    Background::run("vorn.linkpreview", [weak, work = std::move(work), poster, link] {
        // Saves the network work when the owner has gone before the job starts. It is checked
        // again after the build, as it may go meanwhile.
        if (weak.expired()) return;
        std::optional<URLCard::Card> card = work.build(link);
        poster.post([weak, link, card = std::move(card)] {
            auto self = weak.lock();
            if (!self) return;
            self->store(link, card);
            // Memory is filled before the notice goes out, so an observer asking for this link
            // gets its card at once.
            self->mem_[link] = card;
            self->asked_.erase(link);
            if (card) NotificationCenter::defaultCenter().post(landed, &link);
            // Cleared on a failed build as well; otherwise the queue would stop here.
            self->running_ = false;
            self->pump();
        });
    });
}

// A missing card is written as "{}", which lets a later read tell a fresh "no card" from a link
// never fetched. The file's modification time serves as the record's age.
void LinkPreview::store(const std::string& link, const std::optional<URLCard::Card>& card) const {
    // A record that cannot be written only means the link is fetched again in a later run.
    (void)writeFileAtomically(cardFile(link), card ? URLCard::json(*card) : std::string("{}"),
                              {.mode = 0644, .createParents = 0755});
}

}  // namespace vorn
