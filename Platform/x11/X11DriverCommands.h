#pragma once
// The desk driver on the X11 desk: "state" (displays, applications and client windows as the window
// manager knows them), "screenshot" (each display as it truly is on screen, through GetImage), and the
// input commands, posted through XTEST. The world-editing commands of the simulated desk answer that
// they are simulator-only.
#include <functional>
#include <memory>
#include <string>

namespace vorn {

class DriverCommands;
class X11Desk;

namespace X11DriverCommands {

// `settle` runs before a screenshot reads the screen (the program's own pending repaints).
void install(DriverCommands& driver, std::shared_ptr<X11Desk> desk, std::string shotDir, std::function<void()> settle = nullptr);

}  // namespace X11DriverCommands
}  // namespace vorn
