#include "Platform/x11/X11Pasteboard.h"

#include <poll.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/X11Connection.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/SelectionTargets.h"

namespace vorn {

namespace {

// An answer in INCR steps whose requestor stops taking them is given up after this long.
constexpr double kStepTimeout = 10;
// The server answers a change of the own window's property at once; this is for a server gone wrong.
constexpr double kServerTimeout = 2;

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
    x.intern({"CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR", "MULTIPLE", "VORN_TIME", "UTF8_STRING", "VORN_READ_0",
              "VORN_READ_1", "VORN_READ_2", "VORN_READ_3", "XdndSelection"});
    // An unseen window of its own: the owner of what this program offers and the requestor of what it reads.
    p->window_ = xcb_generate_id(p->c());
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(p->c(), XCB_COPY_FROM_PARENT, p->window_, x.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    p->reads_ = std::make_unique<X11SelectionReads>(x, p->window_, loop);
    p->links_.push_back({&Pasteboard::general(), x.atom("CLIPBOARD")});
    p->links_.push_back({&Pasteboard::selection(), XCB_ATOM_PRIMARY});
    // Another program taking a selection is heard at once through XFixes.
    if (const auto* ext = xcb_get_extension_data(p->c(), &xcb_xfixes_id); ext && ext->present) {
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
    x.flush();
    if (x.broken()) return unexpected("the X display " + x.displayName() + " closed the pasteboard's connection");
    X11Pasteboard* self = p.get();
    p->watch_ = loop.watch(x.fd(), RunLoop::Readable, [self](unsigned) { self->readEvents(); });
    Pasteboard::setServer(self);
    // What other programs hold now is brought in, without waiting for them.
    for (auto& link : p->links_) {
        auto* owner = xcb_get_selection_owner_reply(p->c(), xcb_get_selection_owner(p->c(), link.selection), nullptr);
        if (owner && owner->owner != XCB_NONE) p->ownerChanged(link.selection, owner->owner);
        std::free(owner);
    }
    return p;
}

X11Pasteboard::~X11Pasteboard() {
    if (Pasteboard::server() == this) Pasteboard::setServer(nullptr);
    if (watch_) loop_.unwatch(watch_);
    if (sweep_) loop_.cancel(sweep_);
    reads_.reset();
    for (auto* e : kept_) std::free(e);
    // The selections this program holds go with its window.
    xcb_destroy_window(c(), window_);
    x_->flush();
}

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
    if (!link || busy_ || (link->owned && link->ownedChange == board.changeCount())) return;
    // What another program offered and is still coming would overwrite this program's newer copy.
    ++link->generation;
    reads_->end(link->selection);
    const uint32_t time = serverTime();
    xcb_set_selection_owner(c(), window_, link->selection, time);
    auto* owner = xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), link->selection), nullptr);
    link->owned = owner && owner->owner == window_;
    std::free(owner);
    link->ownedChange = board.changeCount();
    link->ownedAt = time;
    link->owner = window_;
    if (!link->owned) SystemLog::warning("the X server did not give this program the " + x_->atomName(link->selection) + " selection");
}

// A server time stamp, from a property change of the own window (a selection is taken at a time, not "now").
uint32_t X11Pasteboard::serverTime() {
    const xcb_atom_t stamp = x_->atom("VORN_TIME");
    xcb_change_property(c(), XCB_PROP_MODE_APPEND, window_, stamp, XCB_ATOM_STRING, 8, 0, "");
    x_->flush();
    auto* e = waitFor(
        [&](const xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            return p->window == window_ && p->atom == stamp;
        },
        kServerTimeout);
    uint32_t time = XCB_CURRENT_TIME;
    if (e) time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
    std::free(e);
    return time;
}

// ---- Events

void X11Pasteboard::readEvents() {
    keptPosted_ = false;
    if (x_->broken()) {
        // The display went away: its socket stays readable for ever, and nothing more will come.
        if (watch_) loop_.unwatch(watch_);
        watch_ = 0;
        return;
    }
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
    if (reads_->handle(event)) return;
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
            if (e->state == XCB_PROPERTY_DELETE && e->window != window_) nextStep(e->window, e->atom);
            break;
        }
        default:
            break;
    }
}

void X11Pasteboard::ownerChanged(xcb_atom_t selection, xcb_window_t owner) {
    Link* link = linkFor(selection);
    if (!link || owner == window_) return;
    link->owned = false;
    link->owner = owner;
    // Another program took it (or its owner went): a new change, empty until what the owner offers
    // has come, which is then another.
    ++link->generation;
    reads_->end(selection);
    link->board->clearFromOutside();
    if (owner != XCB_NONE) bringIn(*link);
}

void X11Pasteboard::selectionRequest(const xcb_selection_request_event_t& e) {
    Link* link = linkFor(e.selection);
    // Old programs name no property: the answer goes under the target's name.
    const xcb_atom_t property = e.property != XCB_NONE ? e.property : e.target;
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
    xcb_send_event(c(), 0, e.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
    x_->flush();
}

bool X11Pasteboard::answer(const Link& link, const xcb_selection_request_event_t& e, xcb_atom_t property) {
    const std::string target = x_->atomName(e.target);
    if (target == "TARGETS") {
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
    if (reply->bytes.size() < step) {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, type, 8, uint32_t(reply->bytes.size()),
                            reply->bytes.data());
        return true;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c(), e.requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = uint32_t(std::min<size_t>(reply->bytes.size(), UINT32_MAX));
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, e.requestor, property, x_->atom("INCR"), 32, 1, &size);
    Transfer t;
    t.requestor = e.requestor;
    t.property = property;
    t.type = type;
    t.bytes = std::move(reply->bytes);
    t.lastStepAt = steadyNow();
    transfers_.push_back(std::move(t));
    if (!sweep_) sweep_ = loop_.every(kStepTimeout / 2, [this] { dropStaleTransfers(); });
    return true;
}

// The requestor took one step (it deleted the property): the next one, and an empty one at the end.
void X11Pasteboard::nextStep(xcb_window_t window, xcb_atom_t property) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != window || it->property != property) continue;
        if (it->done) {
            transfers_.erase(it);
            break;
        }
        const size_t maxRequest = size_t(xcb_get_maximum_request_length(c())) * 4 - 64;
        const size_t size = std::min({incrementSize_, maxRequest, it->bytes.size() - it->sent});
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, property, it->type, 8, uint32_t(size),
                            it->bytes.data() + it->sent);
        it->sent += size;
        it->done = size == 0;
        it->lastStepAt = steadyNow();
        break;
    }
    if (transfers_.empty() && sweep_) {
        loop_.cancel(sweep_);
        sweep_ = 0;
    }
}

void X11Pasteboard::dropStaleTransfers() {
    const double now = steadyNow();
    std::erase_if(transfers_, [&](const Transfer& t) { return now - t.lastStepAt > kStepTimeout; });
    if (transfers_.empty() && sweep_) {
        loop_.cancel(sweep_);
        sweep_ = 0;
    }
}

// ---- Reading what other programs offer

// Everything the server said up to now is handled first (another program's taking of the selection
// may be among it). This waits on the server alone, never on another program.
void X11Pasteboard::sync() {
    std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    readEvents();
}

void X11Pasteboard::willRead(Pasteboard& board) {
    Link* link = linkFor(board);
    if (!link || busy_ || !x_ || x_->broken()) return;
    sync();
    if (xfixesEvent_ || link->owned) return;
    // Without XFixes a new owner is found here; what it offers comes in with a later read.
    auto* owner = xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), link->selection), nullptr);
    const xcb_window_t now = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (now != link->owner && now != window_) ownerChanged(link->selection, now);
}

void X11Pasteboard::bringIn(Link& link) {
    const uint64_t generation = ++link.generation;
    const xcb_atom_t selection = link.selection;
    X11SelectionReads::Choose choose = [](const std::optional<std::vector<std::string>>& offered) {
        // An owner that lists no targets may still give text.
        return offered ? SelectionTargets::wanted(*offered) : std::vector<std::string>{"UTF8_STRING", "STRING"};
    };
    reads_->read(selection, XCB_CURRENT_TIME, {}, std::move(choose), readTimeout_,
                 [this, selection, generation](X11SelectionReads::Outcome outcome) {
                     Link* link = linkFor(selection);
                     if (link && link->generation == generation && !outcome.ended) broughtIn(*link, outcome);
                 });
    drainSoon();
}

// What the owner gave becomes the pasteboard's as one new change; what it did not give is logged.
void X11Pasteboard::broughtIn(Link& link, const X11SelectionReads::Outcome& outcome) {
    const std::string name = "the " + x_->atomName(link.selection) + " selection";
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<std::string> problems = outcome.problems;
    for (const auto& [target, bytes] : outcome.items) {
        auto item = SelectionTargets::item(target, bytes);
        if (!item) {
            problems.push_back(item.error());
            continue;
        }
        const bool seen = std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.first == item->first; });
        if (!seen) items.push_back(std::move(*item));
    }
    if (!problems.empty()) {
        std::string line = name + ": ";
        for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
        if (outcome.timedOut) line += " (the read ended with " + std::to_string(items.size()) + " types)";
        SystemLog::problem(line);
    }
    if (items.empty()) return;
    link.board->clearFromOutside();
    for (const auto& [type, bytes] : items) link.board->setDataFromOutside(bytes, type);
}

void X11Pasteboard::read(const std::string& selection, uint32_t time, std::vector<std::string> targets,
                         X11SelectionReads::Done done) {
    reads_->read(x_->atom(selection), time, std::move(targets), nullptr, readTimeout_, std::move(done));
    drainSoon();
}

void X11Pasteboard::endRead(const std::string& selection) { reads_->end(x_->atom(selection)); }

bool X11Pasteboard::reading() const { return reads_->reading(); }

// Answers the round trips above took off the socket sit in xcb's queue, where the watch on the socket
// never sees them: they are handled in the next turn.
void X11Pasteboard::drainSoon() {
    if (keptPosted_) return;
    keptPosted_ = true;
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) readEvents();
    });
}

xcb_generic_event_t* X11Pasteboard::waitFor(const std::function<bool(const xcb_generic_event_t*)>& match, double seconds) {
    const double deadline = steadyNow() + seconds;
    xcb_generic_event_t* found = nullptr;
    while (!found) {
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
        pollfd p{x_->fd(), POLLIN, 0};
        ::poll(&p, 1, int(left * 1000) + 1);
    }
    // What was read meanwhile, and what xcb holds unread, is handled once the caller is done.
    drainSoon();
    return found;
}

}  // namespace vorn
