/*
 * Acts as the target side of XDND for one drag at a time. An enter message starts the drag's
 * record, each position asks the view under the pointer and answers with a status, and a leave or
 * drop ends the record. The handle method passes on only messages that fit the record's source and
 * target, so the position and drop steps use drag_ without testing it.
 */
#include "Platform/ui/X11Drops.h"

#include <algorithm>
#include <cstring>

#include "Platform/desk/x11/X11Connection.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SelectionTargets.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/X11Pasteboard.h"

namespace vorn {

namespace {

constexpr uint32_t kVersion = 5;
constexpr uint32_t kOldestVersion = 3;

}  // namespace

X11Drops::X11Drops(x11::X11Connection& x, x11::PixelScale pixels, X11Pasteboard* reader)
    : x_(x), pixels_(pixels), reader_(reader) {
    x_.intern({"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop", "XdndFinished",
               "XdndTypeList", "XdndSelection", "XdndActionCopy", "XdndActionMove", "XdndActionLink"});
}

X11Drops::~X11Drops() { exitView(); }

void X11Drops::markAware(xcb_window_t window) {
    x_.setWords(window, x_.atom("XdndAware"), XCB_ATOM_ATOM, {kVersion});
}

bool X11Drops::handle(const xcb_client_message_event_t& m) {
    if (m.format != 32) return false;
    const std::string type = x_.atomName(m.type);
    if (type.rfind("Xdnd", 0) != 0) return false;
    // An enter has no record to match, since it starts one. A message of some other drag still
    // returns true: it belongs to the protocol and is of no use to another handler.
    if (type == "XdndEnter") enter(m);
    else if (!drag_ || m.data.data32[0] != drag_->source || m.window != drag_->target) return true;  // not the drag we follow
    else if (type == "XdndPosition") position(m);
    else if (type == "XdndLeave") leave();
    else if (type == "XdndDrop") drop(m);
    x_.flush();
    return true;
}

void X11Drops::forget(xcb_window_t window) {
    if (drag_ && drag_->target == window) leave();
}

void X11Drops::enter(const xcb_client_message_event_t& m) {
    // A drag that never got its leave or drop ends here, and the view it was over hears the exit.
    leave();
    const uint32_t* d = m.data.data32;
    // The top byte is the version and the lowest bit says that a longer type list exists:
    // 0x05000001 is version 5 with a list to fetch.
    const uint32_t version = d[1] >> 24;
    // With no record made, the later messages of such a source are swallowed by handle without an
    // answer.
    if (version < kOldestVersion) return;
    auto drag = std::make_unique<Drag>();
    drag->source = d[0];
    drag->target = m.window;
    drag->version = std::min(version, kVersion);
    // More than three types are listed on the source window.
    std::vector<uint32_t> atoms;
    if (d[1] & 1) {
        if (auto list = x_.property(d[0], x_.atom("XdndTypeList"), 1024)) atoms = list->words();
    } else {
        for (int i = 2; i < 5; ++i)
            if (d[i]) atoms.push_back(d[i]);
    }
    for (uint32_t a : atoms)
        if (auto name = x_.atomName(a); !name.empty()) drag->types.push_back(std::move(name));
    drag_ = std::move(drag);
}

// The dragged data, once a drag has a time to ask for it at: what the views' choice depends on.
void X11Drops::readData(uint32_t time) {
    // The board's existence marks the read as done, even if some types failed, so further
    // positions don't ask the source again.
    if (drag_->board) return;
    drag_->board = std::make_unique<Pasteboard>("drag");
    if (!reader_) return;
    for (const auto& target : SelectionTargets::wanted(drag_->types)) {
        auto bytes = reader_->convert("XdndSelection", target, time);
        auto item = bytes ? SelectionTargets::item(target, *bytes)
                          : Result<std::pair<std::string, std::string>, std::string>(unexpected(bytes.error()));
        if (!item) {
            SystemLog::warning("a drop from another program: " + item.error());
            continue;
        }
        drag_->board->setData(item->second, item->first);
    }
}

Window* X11Drops::targetWindow() const { return Application::shared().windowWithNumber(drag_->target); }

// With a frame that starts at x 50 and spans y 100 to 400, the desk point (60, 150) becomes (10,
// 250).
CGPoint X11Drops::inWindow(const Window& window) const {
    const CGRect frame = window.deskFrame();
    // Desk points grow downwards from the top left; a window's own grow upwards from its bottom left.
    return {drag_->at.x - frame.minX(), frame.maxY() - drag_->at.y};
}

// Forgets the view after telling it, so a second call sends no second exit.
void X11Drops::exitView() {
    if (!drag_) return;
    if (auto view = drag_->over.lock())
        if (auto* d = dynamic_cast<DraggingDestination*>(view.get())) d->draggingExited();
    drag_->over.reset();
}

void X11Drops::position(const xcb_client_message_event_t& m) {
    const uint32_t* d = m.data.data32;
    // One word holds both coordinates, x in the high half. They are signed: 0xfff6 is -10, not
    // 65526.
    drag_->at = pixels_.points(CGPoint{double(int16_t(d[2] >> 16)), double(int16_t(d[2] & 0xffff))});
    // Has to come first, as it creates the board that the lines below dereference.
    readData(d[3]);
    DragOperation operation = DragOperation::none;
    Window* window = targetWindow();
    View* view = window ? DraggingDestination::destinationAt(*window, inWindow(*window), *drag_->board) : nullptr;
    // The old view hears its exit before the new one hears its entry. The exit also empties
    // `over`, and that is what selects draggingEntered below; an unchanged view gets
    // draggingUpdated.
    if (view != drag_->over.lock().get()) exitView();
    if (view) {
        auto* destination = dynamic_cast<DraggingDestination*>(view);
        const DraggingInfo info{*drag_->board, inWindow(*window), 0};
        operation = drag_->over.expired() ? destination->draggingEntered(info) : destination->draggingUpdated(info);
        drag_->over = view->shared_from_this();
    }
    drag_->operation = operation;
    const bool accepted = operation != DragOperation::none;
    // Positions keep coming (bit 1): the answer depends on the view under the pointer.
    send(x_.atom("XdndStatus"), {drag_->target, (accepted ? 1u : 0u) | 2u, 0, 0, accepted ? actionFor(operation) : 0});
}

void X11Drops::leave() {
    exitView();
    drag_.reset();
}

void X11Drops::drop(const xcb_client_message_event_t& m) {
    bool performed = false;
    DragOperation operation = DragOperation::none;
    // The last status sent decides: if it refused, no view is asked and the source is told that
    // nothing was performed.
    if (Window* window = targetWindow(); window && drag_->operation != DragOperation::none) {
        readData(m.data.data32[2]);
        drag_->over.reset();  // the drop asks the view itself
        auto outcome = DraggingDestination::drop(*window, inWindow(*window), *drag_->board);
        performed = outcome.performed;
        operation = outcome.operation;
    } else {
        exitView();
    }
    // Sent for a refused drop too, because the source waits for it. It reads the source window
    // from drag_, so the record is dropped only afterwards.
    send(x_.atom("XdndFinished"), {drag_->target, performed ? 1u : 0u, performed ? actionFor(operation) : 0, 0, 0});
    drag_.reset();
}

void X11Drops::send(xcb_atom_t type, const std::vector<uint32_t>& data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = drag_->source;
    e.type = type;
    for (size_t i = 0; i < data.size() && i < 5; ++i) e.data.data32[i] = data[i];
    // An X event is 32 bytes on the wire, and xcb reads that many from the buffer.
    char buffer[32] = {};
    std::memcpy(buffer, &e, sizeof e);
    xcb_send_event(x_.raw(), 0, drag_->source, XCB_EVENT_MASK_NO_EVENT, buffer);
    x_.flush();
}

// Operations other than move and link, none included, map to copy; the callers put 0 in the
// message themselves when nothing was accepted.
xcb_atom_t X11Drops::actionFor(DragOperation operation) {
    switch (operation) {
        case DragOperation::move: return x_.atom("XdndActionMove");
        case DragOperation::link: return x_.atom("XdndActionLink");
        default: return x_.atom("XdndActionCopy");
    }
}

}  // namespace vorn
