/*
 * Takes drags from other programs through the XDND protocol and hands them to the program's own
 * views. An enter message starts the one drag followed at a time, held in drag_, with the types
 * its source offers; each position is answered with whether the view under the pointer would take
 * it. A drop moves the drag out of drag_ and asks the reader for the data, which arrives later in
 * a callback. The views get the real data only then, and the source is told the result with
 * XdndFinished.
 */
#include "Platform/x11/X11Drops.h"

#include <algorithm>
#include <cstring>

#include "Platform/x11/X11Connection.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SelectionTargets.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11Pasteboard.h"

namespace vorn {

namespace {

constexpr uint32_t kVersion = 5;
constexpr uint32_t kOldestVersion = 3;

}  // namespace

X11Drops::X11Drops(x11::X11Connection& x, const x11::PixelScale& pixels, X11Pasteboard* reader)
    : x_(x), pixels_(pixels), reader_(reader) {
    x_.intern({"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop", "XdndFinished",
               "XdndTypeList", "XdndSelection", "XdndActionCopy", "XdndActionMove", "XdndActionLink"});
}

X11Drops::~X11Drops() {
    // A drop still reading hears nothing more.
    alive_.reset();
    // alive_ is reset before this, so an outcome reported from here on finds its weak pointer
    // expired and does not reach dropRead on a dying object.
    if (reader_) reader_->endRead("XdndSelection");
}

void X11Drops::markAware(xcb_window_t window) {
    x_.setWords(window, x_.atom("XdndAware"), XCB_ATOM_ATOM, {kVersion});
}

// True for any Xdnd message, even one that is ignored. Enter is tested before the source and
// target are compared, since it is what sets them; the comparison also guarantees that drag_ is
// set when position() and drop() use it.
bool X11Drops::handle(const xcb_client_message_event_t& m) {
    if (m.format != 32) return false;
    const std::string type = x_.atomName(m.type);
    if (type.rfind("Xdnd", 0) != 0) return false;
    if (type == "XdndEnter") enter(m);
    else if (!drag_ || m.data.data32[0] != drag_->source || m.window != drag_->target) return true;  // not the drag we follow
    else if (type == "XdndPosition") position(m);
    else if (type == "XdndLeave") leave();
    else if (type == "XdndDrop") drop(m);
    x_.flush();
    return true;
}

// For a window that goes away under a drag: later messages of that drag are then ignored.
void X11Drops::forget(xcb_window_t window) {
    if (drag_ && drag_->target == window) leave();
}

void X11Drops::enter(const xcb_client_message_event_t& m) {
    leave();
    const uint32_t* d = m.data.data32;
    // The top byte is the source's version and bit 0 tells of a longer type list: 0x05000001 is
    // version 5 with a list. A source that is too old leaves drag_ empty, so its later messages
    // are passed over.
    const uint32_t version = d[1] >> 24;
    if (version < kOldestVersion) return;
    auto drag = std::make_unique<Drag>();
    drag->source = d[0];
    drag->target = m.window;
    drag->version = std::min(version, kVersion);
    // More than three types are listed on the source window (a property: the server answers, not the source).
    std::vector<uint32_t> atoms;
    if (d[1] & 1) {
        if (auto list = x_.property(d[0], x_.atom("XdndTypeList"), 1024)) atoms = list->words();
    } else {
        // Words 2 to 4 hold up to three types, with 0 in an unused place.
        for (int i = 2; i < 5; ++i)
            if (d[i]) atoms.push_back(d[i]);
    }
    std::vector<std::string> offered;
    for (uint32_t a : atoms)
        if (auto name = x_.atomName(a); !name.empty()) offered.push_back(std::move(name));
    drag->targets = SelectionTargets::wanted(offered);
    drag->promised = std::make_unique<Pasteboard>("drag");
    // The bytes are not known until the drop, so the types stand on this board with empty data,
    // enough for a view to judge by type while the pointer moves.
    for (const auto& target : drag->targets)
        for (const auto& kitType : SelectionTargets::kitTypes(target)) drag->promised->setData("", kitType);
    drag_ = std::move(drag);
}

// Looked up afresh each time, as the window may have closed since the last message; callers check
// for null.
Window* X11Drops::windowOf(const Drag& drag) const { return Application::shared().windowWithNumber(drag.target); }

// With a frame whose left is 100 and whose top and bottom are 200 and 500, the desk point 150, 260
// becomes 50, 240.
CGPoint X11Drops::inWindow(const Window& window, CGPoint at) {
    const CGRect frame = window.deskFrame();
    // Desk points grow downwards from the top left; a window's own grow upwards from its bottom left.
    return {at.x - frame.minX(), frame.maxY() - at.y};
}

void X11Drops::position(const xcb_client_message_event_t& m) {
    const uint32_t* d = m.data.data32;
    // The root position is packed in pixels, x in the high half and y in the low: 0x012C00C8 is
    // 300, 200. int16_t keeps negative values negative.
    drag_->at = pixels_.points(CGPoint{double(int16_t(d[2] >> 16)), double(int16_t(d[2] & 0xffff))});
    Window* window = windowOf(*drag_);
    View* view = window ? DraggingDestination::destinationAt(*window, inWindow(*window, drag_->at), *drag_->promised) : nullptr;
    drag_->operation = view && reader_ ? DragOperation::copy : DragOperation::none;
    // An accepted position is answered with flags 3 and the copy action, a refused one with 2 and
    // no action.
    const bool accepted = drag_->operation != DragOperation::none;
    // Positions keep coming (bit 1): the answer depends on the view under the pointer.
    send(drag_->source, x_.atom("XdndStatus"),
         {drag_->target, (accepted ? 1u : 0u) | 2u, 0, 0, accepted ? actionFor(drag_->operation) : 0});
}

void X11Drops::leave() { drag_.reset(); }

void X11Drops::drop(const xcb_client_message_event_t& m) {
    // drag_ is empty from here, so a new drag can begin while this one's data is still read.
    // Shared, because the callback must be copyable and outlives this call.
    std::shared_ptr<Drag> dropped(std::move(drag_));
    if (!windowOf(*dropped) || dropped->operation == DragOperation::none || !reader_) {
        send(dropped->source, x_.atom("XdndFinished"), {dropped->target, 0, 0, 0, 0});
        return;
    }
    // A newer drop's read ends this one's: its source hears a refusal.
    reader_->read("XdndSelection", m.data.data32[2], dropped->targets,
                  [this, alive = std::weak_ptr<bool>(alive_), dropped](X11SelectionReads::Outcome outcome) {
                      if (!alive.expired()) dropRead(*dropped, outcome);
                  });
}

// Types that fail to convert are logged and the rest still dropped. XdndFinished goes out on every
// path, with 0 for a window closed meanwhile, a read that was ended or an empty board.
void X11Drops::dropRead(const Drag& drag, const X11SelectionReads::Outcome& outcome) {
    Pasteboard board("drag");
    std::vector<std::string> problems = outcome.problems;
    for (const auto& [target, bytes] : outcome.items) {
        auto item = SelectionTargets::item(target, bytes);
        if (item) board.setData(item->second, item->first);
        else problems.push_back(item.error());
    }
    if (!problems.empty()) {
        std::string line = "a drop from another program: ";
        for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
        SystemLog::problem(line);
    }
    bool performed = false;
    DragOperation operation = DragOperation::none;
    if (Window* window = windowOf(drag); window && !outcome.ended && !board.types().empty()) {
        auto dropped = DraggingDestination::drop(*window, inWindow(*window, drag.at), board);
        performed = dropped.performed;
        operation = dropped.operation;
    }
    send(drag.source, x_.atom("XdndFinished"), {drag.target, performed ? 1u : 0u, performed ? actionFor(operation) : 0, 0, 0});
}

void X11Drops::send(xcb_window_t source, xcb_atom_t type, const std::vector<uint32_t>& data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = source;
    e.type = type;
    for (size_t i = 0; i < data.size() && i < 5; ++i) e.data.data32[i] = data[i];
    char buffer[32] = {};
    std::memcpy(buffer, &e, sizeof e);
    // With an empty event mask the server delivers to the client that created the window, which is
    // the drag's source.
    xcb_send_event(x_.raw(), 0, source, XCB_EVENT_MASK_NO_EVENT, buffer);
    x_.flush();
}

xcb_atom_t X11Drops::actionFor(DragOperation operation) {
    switch (operation) {
        case DragOperation::move: return x_.atom("XdndActionMove");
        case DragOperation::link: return x_.atom("XdndActionLink");
        default: return x_.atom("XdndActionCopy");
    }
}

}  // namespace vorn
