#pragma once
// The desk driver on the X11 desk: "state" (displays, applications and client windows as the window
// manager knows them), "screenshot" (each display as it truly is on screen, through GetImage), and the
// input commands, posted through XTEST. The world-editing commands of the simulated desk answer that
// they are simulator-only.
#include <memory>
#include <string>

namespace vorn {

class DeskDriver;
class X11Desk;

namespace X11DriverCommands {

void install(DeskDriver& driver, std::shared_ptr<X11Desk> desk, std::string shotDir);

}  // namespace X11DriverCommands
}  // namespace vorn
