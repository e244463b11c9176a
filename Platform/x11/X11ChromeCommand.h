#pragma once
// The desk driver's "chrome" command on the X11 desk: the program's own X windows (what each is,
// where, whether shown, how often it was painted and how many pixels those paints drew and sent as
// fills of one value), where the status items stand, and the open menus
// as the pop-up shows them (each menu's frame, its scroll arrows, and the items it shows: title,
// row, whether a key or click can reach it, whether it opens a submenu, whether it is highlighted).
// With "check": true, each shown window that waits for no repaint also tells how many of its pixels
// on screen differ from the window drawn whole now ("unreportedPixels": a change no repaint follows).
#include <memory>

namespace vorn {

class DriverCommands;
class X11WindowServer;

namespace X11ChromeCommand {

void install(DriverCommands& driver, std::weak_ptr<X11WindowServer> link);

}  // namespace X11ChromeCommand
}  // namespace vorn
