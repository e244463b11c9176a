#include "Platform/x11/X11SelectionReads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/X11Connection.h"

namespace vorn {

namespace {

// Of the targets an owner lists, so many are looked at: naming each costs a trip to the server.
constexpr size_t kMostTargets = 64;
// The properties the reads take turns on: an answer late for a read that ended lands on another's
// property than the next read's.
constexpr unsigned kProperties = 4;

std::string secondsText(double seconds) {
    const double tenths = std::round(seconds * 10) / 10;
    std::string text = std::to_string(tenths);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + " s";
}

}  // namespace

X11SelectionReads::X11SelectionReads(x11::X11Connection& x, xcb_window_t requestor, RunLoop& loop)
    : x_(x), requestor_(requestor), loop_(loop) {}

X11SelectionReads::~X11SelectionReads() {
    for (auto& [selection, read] : reads_) loop_.cancel(read.timer);
}

void X11SelectionReads::read(xcb_atom_t selection, uint32_t time, std::vector<std::string> targets, Choose choose,
                             double seconds, Done done) {
    end(selection);
    Read& r = reads_[selection];
    r.id = nextId_++;
    r.selection = selection;
    r.property = x_.atom("VORN_READ_" + std::to_string(nextProperty_++ % kProperties));
    r.time = time;
    r.targets = std::move(targets);
    r.choose = std::move(choose);
    r.done = std::move(done);
    const uint64_t id = r.id;
    r.timer = loop_.after(seconds, [this, selection, id, seconds] {
        auto it = reads_.find(selection);
        if (it == reads_.end() || it->second.id != id) return;
        Read& late = it->second;
        late.timer = 0;
        late.outcome.timedOut = true;
        const std::string target = current(late);
        late.outcome.problems.push_back(
            late.stepping ? "the owner gave " + std::to_string(late.bytes.size()) + " bytes of " + target +
                                " and no more within " + secondsText(seconds)
                          : "no answer for " + target + " within " + secondsText(seconds));
        finish(selection);
    });
    ask(r);
}

void X11SelectionReads::end(xcb_atom_t selection) {
    auto it = reads_.find(selection);
    if (it == reads_.end()) return;
    it->second.outcome.ended = true;
    finish(selection);
}

std::string X11SelectionReads::current(const Read& read) const {
    if (read.choose) return "TARGETS";
    return read.next < read.targets.size() ? read.targets[read.next] : std::string();
}

void X11SelectionReads::ask(Read& read) {
    read.stepping = false;
    read.bytes.clear();
    if (!read.choose && read.next >= read.targets.size()) return finish(read.selection);
    xcb_connection_t* c = x_.raw();
    xcb_delete_property(c, requestor_, read.property);
    xcb_convert_selection(c, requestor_, read.selection, x_.atom(current(read)), read.property, read.time);
    x_.flush();
}

// The current target failed: the next one, or after the owner's list the targets chosen without it.
void X11SelectionReads::advance(Read& read) {
    if (read.choose) {
        read.targets = read.choose(std::nullopt);
        read.choose = nullptr;
        read.next = 0;
    } else {
        ++read.next;
    }
    ask(read);
}

bool X11SelectionReads::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (n->requestor != requestor_) return false;
        auto it = reads_.find(n->selection);
        if (it == reads_.end()) return true;  // late, for a read that ended
        Read& r = it->second;
        if (r.stepping || n->target != x_.atom(current(r))) return true;
        if (n->property != XCB_NONE && n->property != r.property) return true;
        gotNotify(r, n->property);
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (p->window != requestor_ || p->state != XCB_PROPERTY_NEW_VALUE) return false;
        for (auto& [selection, r] : reads_)
            if (r.stepping && r.property == p->atom) {
                gotStep(r);
                return true;
            }
        return false;
    }
    return false;
}

void X11SelectionReads::gotNotify(Read& read, xcb_atom_t property) {
    if (property == XCB_NONE) {
        if (!read.choose) read.outcome.problems.push_back("the owner gives no " + current(read));
        return advance(read);
    }
    bool incremental = false;
    auto bytes = take(read, &incremental);
    if (!bytes) return advance(read);
    // In steps: each new value is taken (its deletion asks for the next) until an empty one.
    if (incremental) {
        read.stepping = true;
        return;
    }
    targetDone(read, std::move(*bytes));
}

void X11SelectionReads::gotStep(Read& read) {
    bool incremental = false;
    auto part = take(read, &incremental);
    if (!part) return advance(read);
    if (part->empty()) return targetDone(read, std::move(read.bytes));
    read.bytes += *part;
}

// The property's value, deleted as it is read; none, with the problem noted, when it cannot be read
// or the read would take in more than it may.
std::optional<std::string> X11SelectionReads::take(Read& read, bool* incremental) {
    const size_t used = read.taken + read.bytes.size();
    const size_t left = used < maxBytes_ ? maxBytes_ - used : 0;
    xcb_connection_t* c = x_.raw();
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 1, requestor_, read.property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(left / 4 + 1)), nullptr);
    if (!r) {
        read.outcome.problems.push_back("the answer for " + current(read) + " could not be read");
        return std::nullopt;
    }
    *incremental = r->type == x_.atom("INCR");
    const int length = xcb_get_property_value_length(r);
    std::string bytes(static_cast<const char*>(xcb_get_property_value(r)), size_t(std::max(0, length)));
    const bool whole = r->bytes_after == 0;
    std::free(r);
    if (*incremental) return std::string();
    if (!whole || bytes.size() > left) {
        read.outcome.problems.push_back(current(read) + " is larger than " + std::to_string(maxBytes_ >> 20) + " MB");
        // A large answer in steps is not taken further: the owner hears no more from this read.
        return std::nullopt;
    }
    return bytes;
}

void X11SelectionReads::targetDone(Read& read, std::string bytes) {
    if (read.choose) {
        std::vector<std::string> offered;
        for (size_t i = 0; i + 4 <= bytes.size() && offered.size() < kMostTargets; i += 4) {
            uint32_t atom;
            std::memcpy(&atom, bytes.data() + i, 4);
            if (auto name = x_.atomName(atom); !name.empty()) offered.push_back(std::move(name));
        }
        read.outcome.offered = offered;
        read.targets = read.choose(offered);
        read.choose = nullptr;
        read.next = 0;
        return ask(read);
    }
    read.taken += bytes.size();
    read.outcome.items.emplace_back(current(read), std::move(bytes));
    ++read.next;
    ask(read);
}

void X11SelectionReads::finish(xcb_atom_t selection) {
    auto node = reads_.extract(selection);
    if (node.empty()) return;
    Read& read = node.mapped();
    if (read.timer) loop_.cancel(read.timer);
    // A read cut short while a step was coming leaves a property the owner may still write to.
    if (read.stepping) xcb_delete_property(x_.raw(), requestor_, read.property);
    if (read.done) read.done(std::move(read.outcome));
}

}  // namespace vorn
