// The desk's control socket: made when the desk starts, answering with the window manager as its
// desk, its subscribers hearing the manager's desk events.
#include "Vorn/control/ControlSocket.h"

#include "Vorn/control/SocketEventPublisher.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/setup/SetupCLI.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/desk/LayoutExport.h"

namespace vorn {

std::shared_ptr<ControlSocket> ControlSocket::start(const std::shared_ptr<DeskCore>& wm,
                                                    std::shared_ptr<UserActions> actions,
                                                    const std::string& socketPath, const std::string& layoutPath) {
    std::weak_ptr<DeskCore> weak = wm;
    RunLoop& loop = wm->loop();
    if (!wm->persistence->stateStore) wm->persistence->stateStore = std::make_shared<StateStore>(loop);
    wm->persistence->layoutExporter = std::make_shared<LayoutExporter>(
        loop, layoutPath.empty() ? LayoutExporter::defaultPath() : layoutPath, [weak] {
            auto live = weak.lock();
            return live ? live->persistence->layoutExport() : LayoutExport{};
        });
    auto control = std::make_shared<WindowManagerControl>(weak, std::move(actions));
    SocketServer::Options options;
    options.path = socketPath;
    auto socket = std::make_shared<SocketServer>(loop, options);
    control->socketPath = socket->path();
    // `setup messages …` is answered on the socket's own thread, so a slow service never holds the desk.
    socket->setSetupRun(SetupCLI::run);
    socket->start(*control);
    wm->events = std::make_shared<SocketEventPublisher>(socket);
    return std::make_shared<ControlSocket>(std::move(control), std::move(socket));
}

void ControlSocket::stopSubscribers() { socket->stopSubscribers(); }

void ControlSocket::detach() { socket->detach(); }

}  // namespace vorn
