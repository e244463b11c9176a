#pragma once
// A service panel as a part of the desk (the Cloudflare dashboard, the fleet-comms panel): one tile
// window of its own that it puts on the desk and takes off through the window manager, which it
// holds weakly; the open state kept in the user defaults for the next start; and a refresh on a
// timer while it is open. A panel makes and wires its tile in `openTile`, forgets it in
// `forgetTile`, and reads in `refresh`. Main thread.
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class DeskCore;
class RunLoop;
class TermWindow;

class TilePanel {
public:
    struct Kind {
        const char* tileName;     // the tile window's title
        const char* openDefault;  // the user default that keeps the open state
        double refreshEvery;      // seconds between reads while open
    };

    TilePanel(RunLoop& loop, Kind kind) : loop_(loop), kind_(kind) {}
    virtual ~TilePanel() = default;

    uint64_t timer = 0;

    bool isOpen() const { return window_ != nullptr; }
    // Opens the tile when it is closed (reading at once and then on the timer), closes it when it is
    // open; the open state goes to the user defaults.
    void toggle();
    // The tile's console row closes it: true when `title` is this panel's tile (closed if open).
    bool closeNamed(const std::string& title);
    virtual void refresh() = 0;

protected:
    // Joins the desk: the panel's timer and tile hold it through `self`.
    void attach(const std::shared_ptr<DeskCore>& wm, std::weak_ptr<TilePanel> self);
    // Makes the tile with its view wired and showing what the panel holds; its window.
    virtual std::shared_ptr<TermWindow> openTile() = 0;
    virtual void forgetTile() = 0;

    std::weak_ptr<DeskCore> wm_;
    RunLoop& loop_;

private:
    Kind kind_;
    std::weak_ptr<TilePanel> self_;
    std::shared_ptr<TermWindow> window_;
};

}  // namespace vorn
