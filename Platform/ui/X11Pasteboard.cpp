/*
 * Ties the kit's general and selection pasteboards to the X CLIPBOARD and PRIMARY selections over
 * a connection of its own. A kit write claims the selection, and other programs' requests are then
 * answered from the board as they come in. When another program takes a selection, its link is
 * only marked stale, and the next kit read fetches the data. A wait for one particular event sets
 * the others aside in kept_, and readEvents handles those first. While the class itself uses a
 * board, busy_ makes wrote and willRead return at once.
 */
#include "Platform/ui/X11Pasteboard.h"

#include <poll.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/x11/X11Connection.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/SelectionTargets.h"

namespace vorn {

namespace {

// What a read brings in at most: a hostile or broken owner cannot fill the memory.
constexpr size_t kMaxBytes = 64u << 20;
// An answer in INCR steps whose requestor stops taking them is given up after this long.
constexpr double kStepTimeout = 10;

// Monotonic seconds, so setting the wall clock doesn't disturb a timeout.
double steadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

X11Pasteboard::X11Pasteboard(std::unique_ptr<x11::X11Connection> x, RunLoop& loop) : x_(std::move(x)), loop_(loop) {}

xcb_connection_t* X11Pasteboard::c() const { return x_->raw(); }

Result<std::unique_ptr<X11Pasteboard>, std::string> X11Pasteboard::start(const std::string& display, RunLoop& loop) {
    auto opened = x11::X11Connection::open(display);
    if (!opened) return unexpected(opened.error());
    std::unique_ptr<X11Pasteboard> p(new X11Pasteboard(std::move(*opened), loop));
    auto& x = *p->x_;
    x.intern({"CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR", "MULTIPLE", "VORN_SELECTION", "VORN_TIME", "UTF8_STRING"});
    // An unseen window of its own: the owner of what this program offers and the requestor of what it reads.
    p->window_ = xcb_generate_id(p->c());
    // Both serverTime and the stepwise read in convert wait for property events on this window,
    // and without this mask none would come.
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(p->c(), XCB_COPY_FROM_PARENT, p->window_, x.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    p->links_.push_back({&Pasteboard::general(), x.atom("CLIPBOARD")});
    p->links_.push_back({&Pasteboard::selection(), XCB_ATOM_PRIMARY});
    // Another program taking a selection is heard at once through XFixes.
    if (const auto* ext = xcb_get_extension_data(p->c(), &xcb_xfixes_id); ext && ext->present) {
        // XFixes wants its version agreed before its other requests. The event base is stored only
        // once that worked; while it is zero, handle looks for no XFixes events.
        if (auto* v = xcb_xfixes_query_version_reply(p->c(), xcb_xfixes_query_version(p->c(), 5, 0), nullptr)) {
            p->xfixesEvent_ = ext->first_event;
            std::free(v);
            for (auto& link : p->links_)
                xcb_xfixes_select_selection_input(p->c(), p->window_, link.selection,
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    // What other programs hold now is for the first read to bring in.
    for (auto& link : p->links_) {
        // XFixes reports changes from now on, so an owner that is already there has to be asked
        // for.
        auto* owner = xcb_get_selection_owner_reply(p->c(), xcb_get_selection_owner(p->c(), link.selection), nullptr);
        link.stale = owner && owner->owner != XCB_NONE;
        std::free(owner);
    }
    x.flush();
    // A connection lost during the setup is noticed here, before the loop and Pasteboard get a
    // pointer to this object.
    if (x.broken()) return unexpected("the X display " + x.displayName() + " closed the pasteboard's connection");
    X11Pasteboard* self = p.get();
    // The loop's callback and Pasteboard hold a bare pointer, which the destructor takes back from
    // both.
    p->watch_ = loop.watch(x.fd(), RunLoop::Readable, [self](unsigned) { self->readEvents(); });
    Pasteboard::setServer(self);
    return p;
}

X11Pasteboard::~X11Pasteboard() {
    // Another instance may have become the server since, and then it stays.
    if (Pasteboard::server() == this) Pasteboard::setServer(nullptr);
    if (watch_) loop_.unwatch(watch_);
    if (sweep_) loop_.cancel(sweep_);
    // Events set aside but not yet handled belong to this object, and xcb allocates them with
    // malloc.
    for (auto* e : kept_) std::free(e);
    // The selections this program holds go with its window.
    xcb_destroy_window(c(), window_);
    x_->flush();
}

// Null for a board with no X selection behind it, which wrote and willRead take as nothing to do.
X11Pasteboard::Link* X11Pasteboard::linkFor(const Pasteboard& board) {
    for (auto& link : links_)
        if (link.board == &board) return &link;
    return nullptr;
}

X11Pasteboard::Link* X11Pasteboard::linkFor(xcb_atom_t selection) {
    for (auto& link : links_)
        if (link.selection == selection) return &link;
    return nullptr;
}

// ---- This program's writes

void X11Pasteboard::wrote(Pasteboard& board) {
    Link* link = linkFor(board);
    // A selection already held for this change count needs no new claim; requests are answered
    // from the board's present content anyway.
    if (!link || busy_ || (link->owned && link->ownedChange == board.changeCount())) return;
    const uint32_t time = serverTime();
    xcb_set_selection_owner(c(), window_, link->selection, time);
    // Setting an owner has no reply, and the server ignores a claim whose time is out of date, so
    // the result is asked for.
    auto* owner = xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), link->selection), nullptr);
    link->owned = owner && owner->owner == window_;
    std::free(owner);
    link->ownedChange = board.changeCount();
    link->ownedAt = time;
    // The new write replaces whatever the former owner offered, so nothing is left to fetch.
    link->stale = false;
    if (!link->owned) SystemLog::warning("the X server did not give this program the " + x_->atomName(link->selection) + " selection");
}

// A server time stamp, from a property change of the own window (a selection is taken at a time, not "now").
uint32_t X11Pasteboard::serverTime() {
    const xcb_atom_t stamp = x_->atom("VORN_TIME");
    // Appending zero bytes leaves the property as it is, yet the server still reports a change,
    // and the report carries its time.
    xcb_change_property(c(), XCB_PROP_MODE_APPEND, window_, stamp, XCB_ATOM_STRING, 8, 0, "");
    x_->flush();
    auto* e = waitFor(
        [&](const xcb_generic_event_t* ev) {
            // The top bit only marks events that a client sent, so it is masked off before
            // comparing.
            if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            return p->window == window_ && p->atom == stamp;
        },
        replyTimeout_);
    // Without an event in time the result is XCB_CURRENT_TIME, which is zero; as ownedAt it lets a
    // request with any time stamp pass.
    uint32_t time = XCB_CURRENT_TIME;
    if (e) time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
    std::free(e);
    return time;
}

// ---- Events

void X11Pasteboard::readEvents() {
    // Cleared first, so that events set aside from here on get a pass of their own.
    keptPosted_ = false;
    // These were read before anything still in xcb's queue, so they go first to keep the server's
    // order. Each leaves the queue before it is handled, so a nested pass can't handle or free it
    // again.
    while (!kept_.empty()) {
        xcb_generic_event_t* e = kept_.front();
        kept_.pop_front();
        handle(e);
        std::free(e);
    }
    while (xcb_generic_event_t* e = xcb_poll_for_event(c())) {
        handle(e);
        std::free(e);
    }
    x_->flush();
}

void X11Pasteboard::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    // The server assigns extension event numbers at run time, so this can't be a case of the
    // switch.
    if (xfixesEvent_ && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        ownerChanged(e->selection, e->owner);
        return;
    }
    switch (type) {
        case XCB_SELECTION_REQUEST:
            selectionRequest(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            auto* e = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (Link* link = linkFor(e->selection)) link->owned = false;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // A deletion on another window is a requestor asking for its next piece; on the own
            // window it comes from this program's reads.
            if (e->state == XCB_PROPERTY_DELETE && e->window != window_) nextStep(e->window, e->atom);
            break;
        }
        default:
            break;
    }
}

void X11Pasteboard::ownerChanged(xcb_atom_t selection, xcb_window_t owner) {
    Link* link = linkFor(selection);
    // This program's own claim is reported as well, and must not clear the board it was made for.
    if (!link || owner == window_) return;
    link->owned = false;
    // Another program took it (or its owner went): a new change, brought in when it is read.
    link->board->clearFromOutside();
    // Without an owner there is nobody to fetch from.
    link->stale = owner != XCB_NONE;
}

// Answers each request with a SelectionNotify, since the requestor waits for one; a property of
// none means refusal.
void X11Pasteboard::selectionRequest(const xcb_selection_request_event_t& e) {
    Link* link = linkFor(e.selection);
    // Old programs name no property: the answer goes under the target's name.
    const xcb_atom_t property = e.property != XCB_NONE ? e.property : e.target;
    // A request stamped before the claim was meant for an earlier owner. With ownedAt 5000, time
    // 4990 is refused and 5000 is answered.
    const bool inTime = link && (e.time == XCB_CURRENT_TIME || e.time >= link->ownedAt);
    const bool answered = link && link->owned && inTime && answer(*link, e, property);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = e.time;
    notify.requestor = e.requestor;
    notify.selection = e.selection;
    notify.target = e.target;
    notify.property = answered ? property : XCB_NONE;
    char buffer[32] = {};
    std::memcpy(buffer, &notify, sizeof notify);
    // Goes out after answer has written the property, because the requestor reads it on this
    // notice.
    xcb_send_event(c(), 0, e.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
    x_->flush();
}

bool X11Pasteboard::answer(const Link& link, const xcb_selection_request_event_t& e, xcb_atom_t property) {
    const std::string target = x_->atomName(e.target);
    if (target == "TARGETS") {
        // Makes willRead return at once if the board calls it, so answering one program doesn't
        // start a wait for another.
        busy_ = true;
        const auto types = link.board->types();
        busy_ = false;
        std::vector<uint32_t> atoms = {x_->atom("TARGETS"), x_->atom("TIMESTAMP")};
        for (const auto& name : SelectionTargets::offered(types)) atoms.push_back(x_->atom(name));
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
        return true;
    }
    if (target == "TIMESTAMP") {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, XCB_ATOM_INTEGER, 32, 1, &link.ownedAt);
        return true;
    }
    busy_ = true;
    auto reply = SelectionTargets::reply(target, [&](const std::string& kitType) { return link.board->data(kitType); });
    busy_ = false;
    if (!reply) return false;
    const xcb_atom_t type = x_->atom(reply->type);
    // No single request may carry more than the server takes; large answers go in steps.
    const size_t maxRequest = size_t(xcb_get_maximum_request_length(c())) * 4 - 64;
    const size_t step = std::min(incrementSize_, maxRequest);
    // An answer of exactly `step` bytes already goes in pieces.
    if (reply->bytes.size() < step) {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, type, 8, uint32_t(reply->bytes.size()),
                            reply->bytes.data());
        return true;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The requestor's deletions drive the transfer, and without this mask they would not be
    // reported here. It is set before INCR is written so that the first deletion isn't missed.
    // Event masks are kept per client, so the requestor's own stays as it was.
    xcb_change_window_attributes(c(), e.requestor, XCB_CW_EVENT_MASK, &mask);
    // The INCR value is one 32-bit word that tells the requestor roughly what to expect; the end
    // is marked by an empty piece, not by this size.
    const uint32_t size = uint32_t(std::min<size_t>(reply->bytes.size(), UINT32_MAX));
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, x_->atom("INCR"), 32, 1, &size);
    Transfer t;
    t.requestor = e.requestor;
    t.property = property;
    t.type = type;
    // The transfer owns its bytes, so later writes to the board don't change an answer under way.
    t.bytes = std::move(reply->bytes);
    t.lastStepAt = steadyNow();
    transfers_.push_back(std::move(t));
    // One timer serves all transfers. It looks every 5 seconds, so a stalled one goes some 10 to
    // 15 seconds after its last step.
    if (!sweep_) sweep_ = loop_.every(kStepTimeout / 2, [this] { dropStaleTransfers(); });
    return true;
}

// The requestor took one step (it deleted the property): the next one, and an empty one at the end.
void X11Pasteboard::nextStep(xcb_window_t window, xcb_atom_t property) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != window || it->property != property) continue;
        // The empty piece was written last time, and this deletion shows that it was taken.
        if (it->done) {
            transfers_.erase(it);
            break;
        }
        const size_t maxRequest = size_t(xcb_get_maximum_request_length(c())) * 4 - 64;
        // With 250 bytes and a step of 100 the pieces are 100, 100, 50 and 0. The zero-sized one
        // is still written, as it tells the requestor that the data is complete.
        const size_t size = std::min({incrementSize_, maxRequest, it->bytes.size() - it->sent});
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, property, it->type, 8, uint32_t(size),
                            it->bytes.data() + it->sent);
        it->sent += size;
        it->done = size == 0;
        it->lastStepAt = steadyNow();
        break;
    }
    // The timer runs only while there are transfers; zero lets answer start it again.
    if (transfers_.empty() && sweep_) {
        loop_.cancel(sweep_);
        sweep_ = 0;
    }
}

void X11Pasteboard::dropStaleTransfers() {
    const double now = steadyNow();
    // Time counts from the last step, not from the start, so a long transfer that keeps moving is
    // kept.
    std::erase_if(transfers_, [&](const Transfer& t) { return now - t.lastStepAt > kStepTimeout; });
    if (transfers_.empty() && sweep_) {
        loop_.cancel(sweep_);
        sweep_ = 0;
    }
}

// ---- Reading what other programs offer

// Everything the server said up to now is handled first (another program's taking of the selection
// may be among it).
void X11Pasteboard::sync() {
    // The focus is of no interest; the round trip is. Once its reply is here, events the server
    // sent earlier are in xcb's queue, where readEvents finds them.
    std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    readEvents();
}

void X11Pasteboard::willRead(Pasteboard& board) {
    Link* link = linkFor(board);
    if (!link || busy_) return;
    sync();
    // Tested after sync, which may change both flags.
    if (link->owned || !link->stale) return;
    bringIn(*link);
}

void X11Pasteboard::bringIn(Link& link) {
    // Stays cleared even if the reads below fail, so an owner that refuses isn't asked again on
    // each kit read, only after the selection changes hands.
    link.stale = false;
    busy_ = true;
    const std::string selection = x_->atomName(link.selection);
    auto offered = targets(selection, XCB_CURRENT_TIME);
    // An owner that lists no targets may still give text.
    std::vector<std::string> wanted =
        offered ? SelectionTargets::wanted(*offered) : std::vector<std::string>{"UTF8_STRING", "STRING"};
    for (const auto& target : wanted) {
        auto bytes = convert(selection, target, XCB_CURRENT_TIME);
        if (!bytes) {
            SystemLog::warning("the " + selection + " selection: " + bytes.error());
            continue;
        }
        auto item = SelectionTargets::item(target, *bytes);
        if (!item) {
            SystemLog::warning("the " + selection + " selection: " + item.error());
            continue;
        }
        link.board->setDataFromOutside(item->second, item->first);
        // Without a target list the two names are guesses for the same text, so STRING is asked
        // for only if UTF8_STRING gave none.
        if (!offered && item->first == PasteboardType::string) break;
    }
    busy_ = false;
}

Result<std::vector<std::string>, std::string> X11Pasteboard::targets(const std::string& selection, uint32_t time) {
    auto bytes = convert(selection, "TARGETS", time);
    if (!bytes) return unexpected(bytes.error());
    std::vector<std::string> out;
    // Each atom takes four bytes, and a shorter tail is ignored: 10 bytes give two atoms.
    for (size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        uint32_t atom;
        std::memcpy(&atom, bytes->data() + i, 4);
        if (auto name = x_->atomName(atom); !name.empty()) out.push_back(std::move(name));
    }
    return out;
}

Result<std::string, std::string> X11Pasteboard::convert(const std::string& selection, const std::string& target,
                                                        uint32_t time) {
    const xcb_atom_t sel = x_->atom(selection), want = x_->atom(target), property = x_->atom("VORN_SELECTION");
    // A value left from an earlier read that timed out must not pass for this answer.
    xcb_delete_property(c(), window_, property);
    xcb_convert_selection(c(), window_, sel, want, property, time);
    x_->flush();
    auto* answered = waitFor(
        [&](const xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(ev);
            // A late answer for another target doesn't match; it is set aside, and handle ignores
            // it.
            return n->requestor == window_ && n->selection == sel && n->target == want;
        },
        replyTimeout_);
    if (!answered) return unexpected("no answer for " + target + " in time");
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(answered)->property == XCB_NONE;
    std::free(answered);
    if (refused) return unexpected("the owner gives no " + target);
    xcb_atom_t type = 0;
    bool incremental = false;
    // The read also deletes the property, which for an INCR answer is the sign for the owner to
    // send the first piece.
    auto first = readProperty(property, &type, &incremental);
    if (!first || !incremental) return first;
    // In steps: each new value is read (and deleted, asking for the next) until an empty one.
    std::string bytes;
    while (true) {
        auto* step = waitFor(
            [&](const xcb_generic_event_t* ev) {
                if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
                // The reads here delete the property and so cause events too; only a new value
                // counts as a piece.
                return p->window == window_ && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
            },
            replyTimeout_);
        if (!step) return unexpected("the owner stopped giving " + target + " after " + std::to_string(bytes.size()) + " bytes");
        std::free(step);
        auto part = readProperty(property, &type, &incremental);
        if (!part) return part;
        // Reading the empty piece has deleted it as well, which lets the owner finish its side.
        if (part->empty()) return bytes;
        // Tested before appending, so the collected bytes never exceed the limit, however many
        // pieces come.
        if (bytes.size() + part->size() > kMaxBytes)
            return unexpected(target + " is larger than " + std::to_string(kMaxBytes >> 20) + " MB");
        bytes += *part;
    }
}

Result<std::string, std::string> X11Pasteboard::readProperty(xcb_atom_t property, xcb_atom_t* type, bool* incremental) {
    // The length is in units of four bytes, hence the division. The 1 asks for deletion after the
    // read, which the server does only if no bytes are left over.
    auto* r = xcb_get_property_reply(
        c(), xcb_get_property(c(), 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(kMaxBytes / 4)), nullptr);
    if (!r) return unexpected(std::string("the answer could not be read"));
    *type = r->type;
    *incremental = r->type == x_->atom("INCR");
    const int length = xcb_get_property_value_length(r);
    std::string bytes(static_cast<const char*>(xcb_get_property_value(r)), size_t(std::max(0, length)));
    const bool whole = r->bytes_after == 0;
    std::free(r);
    if (!whole) return unexpected(std::string("the answer is larger than ") + std::to_string(kMaxBytes >> 20) + " MB");
    return bytes;
}

// Returns the first matching event, which the caller must free, or null on a timeout or a broken
// connection. It blocks without running the loop, so other events are only collected meanwhile.
xcb_generic_event_t* X11Pasteboard::waitFor(const std::function<bool(const xcb_generic_event_t*)>& match, double seconds) {
    const double deadline = steadyNow() + seconds;
    xcb_generic_event_t* found = nullptr;
    while (!found) {
        // The queue is emptied before polling, because xcb may already hold events that the socket
        // no longer shows as readable.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c())) {
            if (match(e)) {
                found = e;
                break;
            }
            kept_.push_back(e);
        }
        if (found || x_->broken()) break;
        const double left = deadline - steadyNow();
        if (left <= 0) break;
        // The added millisecond keeps a short remainder from becoming a zero timeout and a busy
        // loop: 0.0004 s gives int(0.4) + 1 = 1.
        pollfd p{x_->fd(), POLLIN, 0};
        ::poll(&p, 1, int(left * 1000) + 1);
    }
    // What was read meanwhile, and what xcb holds unread, is handled once the caller is done.
    if (!keptPosted_) {
        keptPosted_ = true;
        // The task may run after this object is gone, so it tests the weak pointer before it
        // touches `this`.
        loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) readEvents();
        });
    }
    return found;
}

}  // namespace vorn
