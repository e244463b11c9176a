// The window manager's control socket and desk-state files: made when the desk starts, the socket
// answering with this manager as its desk and its subscribers hearing the manager's desk events.
#include "Vorn/control/SocketEventPublisher.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/setup/SetupCLI.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/desk/LayoutExport.h"

namespace vorn {

void WindowManager::startControl(const std::string& socketPath, const std::string& layoutPath) {
    if (socket) return;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    if (!stateStore) stateStore = std::make_shared<StateStore>(loop_);
    layoutExporter = std::make_shared<LayoutExporter>(loop_, layoutPath.empty() ? LayoutExporter::defaultPath() : layoutPath, [weak] {
        auto wm = weak.lock();
        return wm ? wm->layoutExport() : LayoutExport{};
    });
    control = std::make_shared<WindowManagerControl>(weak);
    SocketServer::Options options;
    options.path = socketPath;
    socket = std::make_shared<SocketServer>(loop_, options);
    // `setup messages …` is answered on the socket's own thread, so a slow service never holds the desk.
    socket->setSetupRun(SetupCLI::run);
    socket->start(*control);
    events = std::make_shared<SocketEventPublisher>(*socket);
}

void WindowManager::stopSubscribers() {
    if (socket) socket->stopSubscribers();
}

}  // namespace vorn
