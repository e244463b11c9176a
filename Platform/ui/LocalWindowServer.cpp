/*
 * Keeps windows and screens in memory and answers the window server calls from them. The window
 * vector is ordered front to back, and registering, adding and ordering windows all work by
 * placing entries at its ends. Listing applies window levels on top of that order, and rendering a
 * display paints that list into a bitmap written as a PNG.
 */
#include <unistd.h>

#include <algorithm>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

LocalWindowServer::LocalWindowServer() {
    NSScreen main;
    main.displayID = 1;
    main.deviceDescription["NSScreenNumber"] = CFValue(main.displayID);
    main.frame = CGRect(0, 0, 1920, 1080);
    main.visibleFrame = CGRect(0, 0, 1920, 1055);  // less the menu bar
    main.localizedName = "Built-in Display";
    screens_.push_back(main);
}

pid_t LocalWindowServer::selfPid() const { return ::getpid(); }

uint32_t LocalWindowServer::registerWindow(const ServerWindow& window) {
    // The caller's number, own flag and process id are overwritten on the copy: the server decides
    // identity, and the new window starts at the front.
    ServerWindow w = window;
    w.number = nextNumber_++;
    w.own = true;
    w.ownerPid = selfPid();
    windows_.insert(windows_.begin(), w);
    return w.number;
}

void LocalWindowServer::updateWindow(const ServerWindow& window) {
    for (auto& w : windows_) {
        if (w.number != window.number) continue;
        // Ownership survives the update, whatever the passed record says; an unknown number
        // changes nothing.
        bool own = w.own;
        pid_t pid = w.ownerPid;
        w = window;
        w.own = own;
        w.ownerPid = pid;
    }
}

void LocalWindowServer::orderWindow(uint32_t number, WindowOrder order) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const ServerWindow& w) { return w.number == number; });
    if (it == windows_.end()) return;
    // Copied first, because erasing destroys the element. Any order other than front sends the
    // window to the back.
    ServerWindow w = *it;
    windows_.erase(it);
    if (order == WindowOrder::front) windows_.insert(windows_.begin(), w);
    else windows_.push_back(w);
}

void LocalWindowServer::unregisterWindow(uint32_t number) {
    std::erase_if(windows_, [&](const ServerWindow& w) { return w.number == number; });
}

std::vector<ServerWindow> LocalWindowServer::windowList() const {
    // The server shows higher levels in front; within a level, the order of ordering.
    auto list = windows_;
    // The sort must be stable to keep front-to-back order among equal levels: A(0), B(3), C(0)
    // becomes B, A, C.
    std::stable_sort(list.begin(), list.end(), [](const ServerWindow& a, const ServerWindow& b) { return a.level > b.level; });
    return list;
}

uint32_t LocalWindowServer::addForeignWindow(pid_t pid, const std::string& ownerName, const std::string& title, const CGRect& frame) {
    ServerWindow w;
    // Shares the counter with registered windows, so numbers never clash between the two kinds.
    w.number = nextNumber_++;
    w.ownerPid = pid;
    w.ownerName = ownerName;
    w.title = title;
    w.frame = frame;
    windows_.insert(windows_.begin(), w);
    return w.number;
}

bool LocalWindowServer::renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const {
    auto screen = std::find_if(screens_.begin(), screens_.end(), [&](const NSScreen& s) { return s.displayID == displayID; });
    if (screen == screens_.end()) {
        if (error) *error = "no such display: " + std::to_string(displayID);
        return false;
    }
    if (scale <= 0) scale = screen->backingScaleFactor;
    // A screen was found, so front() exists. The first screen's height is the reference for
    // turning AppKit's bottom-up frames into desk coordinates.
    double primaryHeight = screens_.front().frame.height();
    CGRect deskFrame = deskRectFromAppKit(screen->frame, primaryHeight);
    // Adding 0.5 rounds to the nearest pixel: 1055 at scale 1.5 is 1582.5 and gives 1583.
    Bitmap bitmap(int(deskFrame.width() * scale + 0.5), int(deskFrame.height() * scale + 0.5));
    {
        // The inner scope ends the context, and with it the drawing, before the bitmap is written.
        GraphicsContext ctx(bitmap, scale);
        DisplayPainter::paint(ctx, deskFrame, windowList());
    }
    auto written = bitmap.writePNG(pngPath);
    if (!written) {
        if (error) *error = written.error();
        return false;
    }
    return true;
}

}  // namespace vorn
