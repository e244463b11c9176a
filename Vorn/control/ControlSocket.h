#pragma once
// The control socket of a running desk: it answers with the window manager as its desk, and its
// subscribers hear the manager's desk events. Starting it makes the desk-state files the verbs
// report on (the state store, the layout export) when the manager has none yet. Owned by whoever
// starts the desk (the shell, a test); main thread.
#include <memory>
#include <string>

namespace vorn {

class DeskCore;
class SocketServer;
class UserActions;
class WindowManagerControl;

class ControlSocket {
public:
    // Serves the socket at `socketPath` and writes the layout export to `layoutPath`; empty paths
    // are the usual ones. The verbs run the user's actions through `actions`.
    static std::shared_ptr<ControlSocket> start(const std::shared_ptr<DeskCore>& wm,
                                                std::shared_ptr<UserActions> actions,
                                                const std::string& socketPath = "",
                                                const std::string& layoutPath = "");
    ControlSocket(std::shared_ptr<WindowManagerControl> control, std::shared_ptr<SocketServer> socket)
        : control(std::move(control)), socket(std::move(socket)) {}
    // At quit, after the state write: "bye" to every subscriber.
    void stopSubscribers();
    // Commands from now on answer that no manager runs.
    void detach();

    // The socket is declared after its command face and so goes first.
    const std::shared_ptr<WindowManagerControl> control;
    const std::shared_ptr<SocketServer> socket;
};

}  // namespace vorn
