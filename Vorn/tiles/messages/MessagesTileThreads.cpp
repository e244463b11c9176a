// The reading half of the tile: the list of conversations and its unread count, what the user has
// seen, opening and loading a conversation, drawing it, what the provider's stream reports (news,
// typing), failures, and the info line and the centre message.
#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/Window.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The list comes from reloadThreads() and the open conversation's messages from loadThread(); both
// ask through the feed and apply the answer in a callback that first checks the tile is still
// open. News from the stream enters at takeBatch(), and changed() turns it into fresh loads. What
// the user has seen is a timestamp per conversation in the user defaults, stored under the first
// prefix below, and unread() decides from it. renderThread() draws the loaded messages together
// with the pending bubbles. Failures end up in lastError, which the info line and the centre
// message read.
constexpr char kSeen[] = "messages.seen.";
constexpr char kSeeded[] = "messages.seeded.";
// Must stay equal to the prefix the sending code uses, since saveDraft() writes the keys that
// open() reads.
constexpr char kDraftPrefix[] = "messages.draft.";

// A conversation with no stored time gives 0.
double seenTime(const std::string& id) { return UserDefaults::standard().number(kSeen + id).value_or(0); }

std::string upper(const std::string& text) { return UnicodeText::upper(text); }

}  // namespace

// Row numbers in the list and in step() count within this selection, not within threads.
std::vector<MessagesTile::Thread> MessagesTile::shown() const { return sources.shown(threads); }

// The pointer leads into threads, so it must not be kept across a reload, which replaces that
// vector.
const MessagesTile::Thread* MessagesTile::thread(const std::string& id) const {
    for (const auto& t : threads)
        if (t.id == id) return &t;
    return nullptr;
}

const MessagesTile::Thread* MessagesTile::currentThread() const { return current ? thread(*current) : nullptr; }

// A conversation's own capabilities replace the provider's and are not added to them: if it lists
// just "quote_reply", "reactions" is unsupported there even when the provider has it.
bool MessagesTile::supports(const std::string& capability) const {
    if (const Thread* t = currentThread(); t && !t->capabilities.empty()) return t->capabilities.count(capability) > 0;
    return health && health->capabilities.count(capability) > 0;
}

// Fetches the conversations, limited to the given sources if there are any, and then brings
// everything that depends on them up to date in one callback.
void MessagesTile::reloadThreads(const std::set<std::string>& only) {
    auto me = weak();
    auto asked = only;
    feed->call(MessagesVerbs::threads(only, health), std::nullopt, MessagesVerbs::requestTimeout,
         [me, asked](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed) return;
             if (status != 0) return t->fail(status, output, "threads");
             t->health = MessagesProvider::health(output);
             t->refreshMediaHook();
             auto decoded = MessagesProvider::threads(output);
             if (decoded) {
                 // Only the asked sources' conversations are replaced: the others stay as they were,
                 // so they neither vanish nor come back as newly unread.
                 bool restricted = !asked.empty() && t->health && !t->health->sources.empty();
                 // A provider that reports no sources can't have answered for a part, so its list
                 // replaces the old one whole.
                 if (restricted) {
                     std::vector<Thread> merged;
                     // Conversations from sources that weren't asked for are skipped, because the
                     // old copies kept below would otherwise appear twice.
                     for (auto& th : *decoded)
                         if (th.source && asked.count(*th.source)) merged.push_back(std::move(th));
                     for (const auto& old : t->threads)
                         if (!old.source || !asked.count(*old.source)) merged.push_back(old);
                     // Two lists were joined, so newest-first order has to be restored; equal
                     // times keep their order.
                     std::stable_sort(merged.begin(), merged.end(),
                                      [](const Thread& a, const Thread& b) { return a.lastTS > b.lastTS; });
                     t->threads = std::move(merged);
                 } else {
                     t->threads = std::move(*decoded);
                 }
                 t->lastError.reset();
             } else {
                 t->lastError = decoded.error().description();
                 Log::warn("messages: " + *t->lastError);
             }
             // Seeding comes before the report, so conversations that were there already don't
             // count as unread on the first load.
             t->seedSeenOnFirstLoad();
             t->reportUnread();
             if (t->current) t->reply->updateSpellContext(t->current, t->thread(*t->current), t->messages);
             const bool canSearch = t->health && t->health->capabilities.count("search");
             if (canSearch != t->searchVisible()) {
                 t->search->setHidden(!canSearch);
                 t->layoutViews();
             }
             // Focus moves just when the conversation has become answerable in this load; doing it
             // on each reload would pull the user out of the search field.
             if (t->applyReplyState() && t->reply->replyEnabled) t->window->makeFirstResponder(t->reply.get());
             t->refreshReactability();
             t->refreshSwitcher();
             if (t->results) t->rebuildResults();
             t->list->reloadData();
             // While results are shown the rows are search results, and an index from shown()
             // would select the wrong one.
             if (!t->results) t->list->selectRow(t->shownRow());
             t->refreshInfo();
         });
}

void MessagesTile::seedSeenOnFirstLoad() {
    auto& d = UserDefaults::standard();
    const std::string key = kSeeded + provider;
    // The flag is stored per provider, so a different one is seeded on its own. An empty list
    // doesn't set it, and seeding waits for the first load that has conversations.
    if (threads.empty() || d.boolFor(key, false)) return;
    for (const auto& t : threads) d.setNumber(kSeen + t.id, t.lastTS);
    d.setBool(key, true);
    Log::info(fmt::format("messages: first load \u2014 {} existing conversations marked read", threads.size()));
}

// The open conversation counts as read while the window is visible, even before markSeen() has
// stored its time.
bool MessagesTile::unread(const Thread& t) const {
    if (current && t.id == *current && windowVisible()) return false;
    return t.isUnread(seenTime(t.id));
}

int MessagesTile::unreadCount() const {
    return static_cast<int>(std::count_if(threads.begin(), threads.end(), [this](const Thread& t) { return unread(t); }));
}

// The first call passes the count without names, so what was unread at the start isn't announced
// as news. Later, going from {a, b} to {a, c} leaves the count at 2 but still reports, with c as
// the new name.
void MessagesTile::reportUnread() {
    std::set<std::string> now;
    for (const auto& t : threads)
        if (unread(t)) now.insert(t.id);
    if (!lastUnread) {
        if (onUnreadChange) onUnreadChange(static_cast<int>(now.size()), {});
    } else {
        std::vector<std::string> names;
        for (const auto& t : threads)
            if (now.count(t.id) && !lastUnread->count(t.id)) names.push_back(t.name.empty() && t.handle ? *t.handle : t.name);
        if ((!names.empty() || now.size() != lastUnread->size()) && onUnreadChange)
            onUnreadChange(static_cast<int>(now.size()), names);
    }
    lastUnread = std::move(now);
}

void MessagesTile::markSeen(const std::string& id) {
    const Thread* t = thread(id);
    if (!t) return;
    UserDefaults::standard().setNumber(kSeen + id, t->lastTS);
    bool tell = false;
    if (!t->capabilities.empty()) tell = t->capabilities.count("seen") > 0;
    else tell = health && health->capabilities.count("seen") > 0;
    // The provider isn't told again about a time it already has; a missing one counts as 0.
    if (!tell || !(t->lastTS > t->hubSeenTS.value_or(0))) return;
    // The callback just logs, so it captures the ID and not the tile.
    feed->call(MessagesVerbs::seen(id, t->lastTS), std::nullopt, MessagesVerbs::requestTimeout,
         [id](std::int32_t status, std::string) {
             if (status != 0) Log::warn("messages: seen " + id + " \u2192 exit " + std::to_string(status));
         });
}

// The order matters: the draft is saved and the seen time read while they still describe the state
// before the switch. The old messages are cleared and an empty view drawn before loadThread() asks
// for the new ones.
void MessagesTile::open(const std::string& id) {
    saveDraft();
    replyingTo.reset();
    const double t = seenTime(id);
    const Thread* listed = thread(id);
    // Fixed now, because loadThread() marks the conversation seen and the start of the new
    // messages couldn't be found afterwards.
    newSince = listed && listed->isUnread(t) ? std::optional<double>(t) : std::nullopt;
    current = id;
    messages.clear();
    reply->updateSpellContext(id, listed, messages);
    jumpToLatest = true;
    // Cleared before loadThread(), which sets it again if a message is waiting to be revealed.
    aroundPinned = false;
    reply->setString(UserDefaults::standard().string(kDraftPrefix + id).value_or(""));
    if (reply->onChange) reply->onChange();
    reply->setNeedsDisplay();
    applyReplyState();
    refreshReactability();
    renderThread(false);
    loadThread(id);
    list->reloadData();
    if (!results) list->selectRow(shownRow());
    if (listed && listed->canReply) window->makeFirstResponder(reply.get());
    layoutViews();
}

void MessagesTile::step(int delta) {
    auto rows = shown();
    if (threads.empty() || rows.empty()) return;
    int n = static_cast<int>(rows.size()), target;
    auto at = std::find_if(rows.begin(), rows.end(), [&](const Thread& t) { return current && t.id == *current; });
    if (at != rows.end()) target = static_cast<int>(at - rows.begin()) + delta;
    else target = delta > 0 ? delta - 1 : n + delta;
    target = std::clamp(target, 0, n - 1);
    if (current && rows[static_cast<size_t>(target)].id == *current) return;
    // The search is closed first, so the list shows conversations again when open() selects the
    // row.
    if (results) {
        search->setStringValue("");
        query.clear();
        hits.reset();
        rebuildResults();
    }
    open(rows[static_cast<size_t>(target)].id);
}

void MessagesTile::loadThread(const std::string& id) {
    std::optional<std::string> around = pendingReveal;
    // While this is set, stream events don't reload the conversation, so the page around an older
    // message stays on screen.
    if (around) aroundPinned = true;
    auto me = weak();
    feed->call(MessagesVerbs::messages(id, around), std::nullopt, MessagesVerbs::requestTimeout,
         [me, id](std::int32_t status, std::string output) {
             auto t = me.lock();
             // The user may have moved on while the provider worked; the answer for another
             // conversation is dropped.
             if (!t || t->closed || !t->current || *t->current != id) return;
             if (status != 0) return t->fail(status, output, "messages");
             auto page = MessagesProvider::page(output);
             if (!page) {
                 t->lastError = "messages: unreadable reply";
                 return t->refreshInfo();
             }
             t->messages = std::move(page->messages);
             t->reply->updateSpellContext(id, t->thread(id), t->messages);
             t->pendingReactions.overlay(t->messages, RunLoop::main().now());
             // Must come before renderThread(), which would otherwise scroll to the end just ahead
             // of the reveal.
             if (t->pendingReveal) t->jumpToLatest = false;
             t->renderThread(false);
             // Taking the value out makes the reveal happen once; later loads keep the user's
             // position.
             if (auto reveal = std::exchange(t->pendingReveal, std::nullopt)) {
                 if (!t->threadView->reveal(*reveal)) t->note("THAT MESSAGE IS OLDER THAN THE LAST 200 \u2014 SCROLL UP");
             }
             // Seen only while the user can see it: a hidden tile tells no sender it was read.
             if (t->windowVisible()) t->markSeen(id);
             t->list->reloadData();
             t->refreshInfo();
         });
}

// Builds the rows from the loaded messages with the pending bubbles behind them, and lays the view
// out again just when the rows differ or force is set.
void MessagesTile::renderThread(bool force) {
    const double now = wallSeconds();
    auto toDraw = messages;
    for (auto& m : pendingToShow(now)) toDraw.push_back(std::move(m));
    // Read before the layout, because new rows change the height and the view might no longer
    // count as being at the bottom.
    const bool scroll = jumpToLatest || threadView->atBottom();
    const auto started = std::chrono::steady_clock::now();
    auto rows = MessagesProvider::rows(toDraw, newSince, now, MessagesProvider::Calendar{});
    if (force || rows != threadView->items) {
        threadView->items = std::move(rows);
        threadView->messageCount = static_cast<int>(toDraw.size());
        threadView->relayout();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (ms > 250) Log::info(fmt::format("messages: slow thread render, {} in {:.0f} ms", toDraw.size(), ms));
    }
    if (scroll) threadView->scrollToLatest();
    // open() draws an empty conversation first, so the wish to jump is kept until messages are
    // there.
    if (!messages.empty()) jumpToLatest = false;
    card->setNeedsDisplay();
}

// The first that applies wins: a note, an unhealthy provider, the last error, then the counts. The
// total follows shown(), while the unread number covers all of threads.
std::string MessagesTile::infoText() const {
    if (noteText) return *noteText;
    if (health && !health->healthy) return upper("\u26a0 " + health->reason.value_or("provider not healthy"));
    if (lastError) return upper("\u26a0 " + *lastError);
    std::string text = std::to_string(shown().size()) + " CONVERSATIONS";
    if (int n = unreadCount()) text += " \u00b7 " + std::to_string(n) + " UNREAD";
    return text;
}

void MessagesTile::refreshInfo() {
    if (!sources.tabs().empty()) refreshSwitcher();
    card->setNeedsDisplay();
}

// Gives -1 when nothing is open or the open conversation isn't among those shown.
int MessagesTile::shownRow() const {
    if (!current) return -1;
    const auto rows = shown();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == *current) return static_cast<int>(i);
    return -1;
}

// Trouble takes the centre just while there are no conversations to show; otherwise it is left to
// the info line.
std::string MessagesTile::emptyText() const {
    if (health && !health->healthy && threads.empty())
        return upper("MESSAGES \u00b7 " + health->reason.value_or("provider not healthy"));
    if (!lastError && threads.empty()) return "NO CONVERSATIONS YET \u00b7 NEW TEXTS APPEAR HERE AS THEY ARRIVE";
    if (lastError && threads.empty()) return "MESSAGES \u00b7 " + upper(*lastError);
    if (current) return "";
    return "PICK A CONVERSATION";
}

bool MessagesTile::show(const std::string& id) {
    if (!thread(id)) return false;
    open(id);
    return true;
}

void MessagesTile::fail(std::int32_t status, const std::string& output, const std::string& doing) {
    lastError = MessagesVerbs::failureText(doing, status, output);
    Log::warn("messages: " + *lastError);
    refreshInfo();
}

void MessagesTile::takeBatch(const std::vector<MessagesProvider::Typing>& typing,
                             const std::vector<MessagesProvider::Event>& events) {
    if (!typing.empty()) {
        this->typing.take(typing, RunLoop::main().now());
        refreshTyping();
        // One repeating timer serves all typing entries, started if none is running;
        // refreshTyping() cancels it when no entry is left.
        if (!typingTimer_ && this->typing.any()) {
            auto me = weak();
            typingTimer_ = RunLoop::main().every(1, [me] {
                if (auto t = me.lock(); t && !t->closed) t->refreshTyping();
            });
        }
    }
    if (events.empty()) return;
    bool statusOfOpen = false, other = false;
    std::set<std::string> ids;
    for (const auto& e : events) {
        ids.insert(e.thread);
        // A delivery status concerns just the messages of its conversation, so by itself it
        // doesn't reload the list.
        if (e.name == "message_status") statusOfOpen = statusOfOpen || (current && e.thread == *current);
        else other = true;
    }
    if (current && !aroundPinned && statusOfOpen) loadThread(*current);
    if (other) changed(ids);
}

// An empty set means it isn't known what changed, so the open conversation is loaded as well.
void MessagesTile::changed(const std::set<std::string>& ids) {
    typing.forget(ids);
    if (typing.any() || !typing.text().empty()) refreshTyping();
    reloadThreads(MessagesVerbs::reloadSources(ids));
    if (current && !aroundPinned && (ids.empty() || ids.count(*current) || ids.count(""))) loadThread(*current);
}

void MessagesTile::refreshTyping() {
    // Expired entries have to be dealt with before any() is asked below, or the timer would run on
    // for another second.
    const bool shownChanged = typing.refresh(current, currentThread(), RunLoop::main().now());
    if (!typing.any() && typingTimer_) {
        RunLoop::main().cancel(typingTimer_);
        typingTimer_ = 0;
    }
    if (shownChanged) layoutViews();
    else card->setNeedsDisplay();
}

nlohmann::json MessagesTile::summary() const {
    auto rows = nlohmann::json::array();
    for (const auto& t : threads)
        rows.push_back({{"id", t.id},
                        {"name", t.name},
                        {"last_ts", t.lastTS},
                        {"unread", unread(t)},
                        {"can_reply", t.canReply},
                        {"is_group", t.isGroup}});
    return rows;
}

}  // namespace vorn
