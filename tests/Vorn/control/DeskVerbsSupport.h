#pragma once
// A running window manager for the desk's verbs: three windows of two applications on one display,
// the control face and layout export started, and a configuration file of the test's own.
#include <memory>

#include <nlohmann/json.hpp>

#include "Vorn/config/AppConfig.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/control/WindowManagerControl.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct VerbDesk : ManagerDesk {
    std::unique_ptr<AppConfig> config;
    std::shared_ptr<ControlSocket> controlSocket;
    uint32_t e1 = 0, e2 = 0, v1 = 0;

    void startManager() {
        config = std::make_unique<AppConfig>(home / "vorn.toml", loop);
        pid_t editor = launch("Editor");
        pid_t viewer = launch("Viewer");
        e1 = open(editor, CGRect(100, 100, 500, 400), "one");
        e2 = open(editor, CGRect(300, 200, 500, 400), "two");
        v1 = open(viewer, CGRect(700, 300, 600, 500), "three");
        startDesk(0.7, [this](WindowManager& manager) {
            manager.configService = config.get();
            controlSocket = ControlSocket::start(wm, wm->userActions, home / "c.sock", home / "layout.json");
        });
    }
    // The manager and its control face go before the configuration file they write to.
    ~VerbDesk() override {
        controlSocket.reset();
        wm.reset();
    }
    DisplayState& display() { return *wm->displays.begin()->second; }
    CommandResult run(const std::string& cmd, const std::vector<std::string>& words = {}) {
        return CommandTable::dispatch(cmd, words, *controlSocket->control);
    }
    nlohmann::json data(const CommandResult& r) const { return nlohmann::json::parse(r.data); }
    std::string configText() const { return readWholeFile(home / "vorn.toml").value_or(""); }
};

}  // namespace vorn::test
