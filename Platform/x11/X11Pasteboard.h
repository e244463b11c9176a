#pragma once
// The shared pasteboards on an X display: the general pasteboard is the CLIPBOARD selection and the
// selection pasteboard is PRIMARY. A write by this program takes the selection, and requests from other
// programs are answered from the pasteboard as it is then (TARGETS, TIMESTAMP, text, file lists as
// text/uri-list, PNG; large answers in INCR steps). When another program takes a selection the
// pasteboard is emptied as a new change, and what that program offers is read at once without
// waiting for it (X11SelectionReads); when it has come it is another change. An owner that does not
// answer within the read's deadline leaves the pasteboard empty, with a line in the log.
//
// It talks to the server on a connection of its own, so that the window manager's events never wait
// behind the selections' traffic. Main thread only.
#include <xcb/xcb.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Pasteboard.h"
#include "Platform/x11/X11SelectionReads.h"
#include "VornCore/Result.h"

namespace vorn {

class RunLoop;
namespace x11 {
class X11Connection;
}

class X11Pasteboard : public PasteboardServer {
public:
    // Connects to `display` and becomes the server of the shared pasteboards.
    static Result<std::unique_ptr<X11Pasteboard>, std::string> start(const std::string& display, RunLoop& loop);
    // Gives the selections up and leaves the pasteboards to this program alone.
    ~X11Pasteboard() override;

    void wrote(Pasteboard& board) override;
    void willRead(Pasteboard& board) override;

    // Reads `targets` of `selection` (an atom name such as "XdndSelection"), asked at `time`, without
    // waiting: `done` hears what came, within the read timeout. A newer read of the selection ends it.
    void read(const std::string& selection, uint32_t time, std::vector<std::string> targets, X11SelectionReads::Done done);
    // Ends the read of `selection` under way: its `done` hears what came so far.
    void endRead(const std::string& selection);
    // True while a read of any selection is under way.
    bool reading() const;

    // How long a read of another program's selection may take in all, steps of a large one included.
    void setReadTimeout(double seconds) { readTimeout_ = seconds; }
    // Answers at least this large go in INCR steps of this size.
    void setIncrementSize(size_t bytes) { incrementSize_ = bytes; }

private:
    struct Link {
        Pasteboard* board = nullptr;
        xcb_atom_t selection = 0;
        int ownedChange = -1;  // the change count this program took the selection for
        uint32_t ownedAt = 0;  // the server time it took it
        bool owned = false;
        xcb_window_t owner = XCB_NONE;  // the owner last heard of
        uint64_t generation = 0;  // of the read bringing in what the owner offers; older reads' answers are late
    };
    // An answer going out in INCR steps.
    struct Transfer {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0;
        xcb_atom_t type = 0;
        std::string bytes;
        size_t sent = 0;
        bool done = false;  // the closing empty step was written
        double lastStepAt = 0;
    };

    X11Pasteboard(std::unique_ptr<x11::X11Connection> x, RunLoop& loop);
    xcb_connection_t* c() const;
    Link* linkFor(const Pasteboard& board);
    Link* linkFor(xcb_atom_t selection);
    uint32_t serverTime();
    void readEvents();
    void handle(const xcb_generic_event_t* event);
    void selectionRequest(const xcb_selection_request_event_t& e);
    bool answer(const Link& link, const xcb_selection_request_event_t& e, xcb_atom_t property);
    void nextStep(xcb_window_t window, xcb_atom_t property);
    void ownerChanged(xcb_atom_t selection, xcb_window_t owner);
    void bringIn(Link& link);
    void broughtIn(Link& link, const X11SelectionReads::Outcome& outcome);
    void sync();
    void drainSoon();
    // Waits for the first event `match` takes, keeping the others for later; none on time-out.
    xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t*)>& match, double seconds);
    void dropStaleTransfers();

    std::unique_ptr<x11::X11Connection> x_;
    RunLoop& loop_;
    xcb_window_t window_ = 0;
    uint8_t xfixesEvent_ = 0;  // 0: no XFixes, ownership changes are found on reading
    uint64_t watch_ = 0;
    uint64_t sweep_ = 0;
    std::unique_ptr<X11SelectionReads> reads_;
    std::vector<Link> links_;
    std::vector<Transfer> transfers_;
    std::deque<xcb_generic_event_t*> kept_;  // events read while waiting for an answer
    bool keptPosted_ = false;
    bool busy_ = false;  // reading the pasteboards itself: no hooks again
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for jobs posted to the loop
    double readTimeout_ = 3.0;
    size_t incrementSize_ = 256 * 1024;
};

}  // namespace vorn
