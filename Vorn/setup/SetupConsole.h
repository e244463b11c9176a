#pragma once
// The setup console of the messages service: its window on the desk, and the callbacks the window
// manager gives it (the service became ready: the Messages tile may be made; the user asked to open
// the tile).
#include <functional>
#include <memory>

namespace vorn {

class Window;

class SetupConsole {
public:
    SetupConsole();
    virtual ~SetupConsole() = default;
    const std::shared_ptr<Window> window;
    std::function<void()> onReady;
    std::function<void()> onOpenMessages;
    virtual void refresh() {}
};

}  // namespace vorn
