#pragma once
// Who hears that one of the application's windows moved, changed its size, or was ordered in or
// out: what the displays show of its views may have changed (a web page asks the engine for frames
// only while some of it shows). Main thread only.
#include <functional>

namespace vorn {

class Window;

namespace WindowPlacement {

// Adds a listener for the rest of the run.
void listen(std::function<void(Window&)> listener);
// Tells every listener (the window calls it).
void changed(Window& window);

}  // namespace WindowPlacement

}  // namespace vorn
