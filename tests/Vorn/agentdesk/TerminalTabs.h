#pragma once
// Agents that run in Terminal and iTerm2 tabs, as far as this machine can have them: a real agent
// process (`sleep`) on its own pseudo-terminal, started by a shell copied into a "Terminal.app" or
// "iTerm.app" bundle, so the real process table finds its host. The tabs answer AppleScript as the
// two applications would: a typed "/exit" ends the agent (or shows its background-work menu), the
// screen script returns the tab's text, the keys script picks from the menu, the close script
// closes the tab. Every script is kept with the tab it reached.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/system/AppleScript.h"
#include "Vorn/agents/Pid.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct TerminalTab {
    enum class App { terminal, iterm };
    pid_t app = -1;    // the shell standing in for the terminal application
    pid_t agent = -1;  // the agent on the tab's tty
    int master = -1;
    std::string tty;

    TerminalTab(App kind, const std::string& folder) {
        namespace fs = std::filesystem;
        const std::string bundle = folder + (kind == App::terminal ? "/Terminal.app/Contents/MacOS/Terminal"
                                                                   : "/iTerm.app/Contents/MacOS/iTerm2");
        if (!fs::exists(bundle)) {
            fs::create_directories(fs::path(bundle).parent_path());
            fs::copy_file("/bin/sh", bundle);
            fs::permissions(bundle, fs::perms::owner_all);
        }
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        tty = ::ptsname(master);
        const std::string pidFile = folder + "/agent-" + tty.substr(tty.rfind('/') + 1) + ".pid";
        ::unlink(pidFile.c_str());
        // The trailing ":" keeps the shell from replacing itself with the agent.
        const std::string command = "sh -c 'echo $$ > " + pidFile + "; exec sleep 120'; :";
        app = ::fork();
        if (app == 0) {
            ::setsid();
            int slave = ::open(tty.c_str(), O_RDWR);  // the session's controlling terminal
            if (slave < 0) ::_exit(127);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            ::execl(bundle.c_str(), "Terminal", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        eventually([&] {
            auto text = readWholeFile(pidFile);
            if (text && !text->empty() && text->back() == '\n') agent = std::stoi(*text);
            return agent > 0;
        });
    }
    ~TerminalTab() {
        if (agent > 0) ::kill(agent, SIGKILL);
        if (app > 0) {
            ::kill(app, SIGKILL);
            ::waitpid(app, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }
    TerminalTab(const TerminalTab&) = delete;
    TerminalTab& operator=(const TerminalTab&) = delete;

    // Ends the agent and waits until its shell has reaped it.
    void quit() const {
        ::kill(agent, SIGKILL);
        eventually([&] { return !Pid::alive(agent); });
    }
};

// How the tabs answer scripts. A tab named by its tty: quits on "/exit" unless it holds its
// background-work menu, which shows until the keys that pick "Exit and stop tasks" arrive.
struct TerminalApps {
    struct Tab {
        const TerminalTab* tab = nullptr;
        bool exitMenu = false;   // "/exit" shows the background-work menu instead of quitting
        bool refuses = false;    // never quits
        bool menuShown = false;
        bool closed = false;
        std::vector<std::string> scripts;  // "type /exit", "screen", "keys", "close"
    };
    std::mutex mutex;
    std::map<std::string, Tab> tabs;

    static std::string menuScreen() {
        return "Background work is running\n\u276F 1. Keep running in the background\n  2. Exit and stop tasks\n"
               "Enter to confirm \u00B7 Esc to cancel";
    }

    void add(const TerminalTab& tab, bool exitMenu = false, bool refuses = false) {
        std::lock_guard<std::mutex> lock(mutex);
        tabs[tab.tty] = Tab{&tab, exitMenu, refuses};
    }
    std::vector<std::string> scriptsOf(const TerminalTab& tab) {
        std::lock_guard<std::mutex> lock(mutex);
        return tabs[tab.tty].scripts;
    }
    bool closed(const TerminalTab& tab) {
        std::lock_guard<std::mutex> lock(mutex);
        return tabs[tab.tty].closed;
    }

    void install() {
        AppleScript::setResponder([this](const std::string& source) { return answer(source); });
    }

    AppleScript::Answer answer(const std::string& source) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [tty, tab] : tabs) {
            if (source.find("is \"" + tty + "\"") == std::string::npos) continue;
            if (source.find("contents of") != std::string::npos) {
                tab.scripts.push_back("screen");
                return {tab.menuShown ? menuScreen() : std::string("\u276F "), std::nullopt};
            }
            if (source.find("close") != std::string::npos && source.find("do script") == std::string::npos &&
                source.find("write text") == std::string::npos) {
                tab.scripts.push_back("close");
                tab.closed = true;
                return {std::string("ok"), std::nullopt};
            }
            if (source.find("\"/exit\"") != std::string::npos) {
                tab.scripts.push_back("type /exit");
                if (tab.exitMenu) tab.menuShown = true;
                else if (!tab.refuses) tab.tab->quit();
                return {std::string("ok"), std::nullopt};
            }
            if (source.find("character id") != std::string::npos) {
                tab.scripts.push_back("keys");
                if (tab.menuShown) {
                    tab.menuShown = false;
                    tab.tab->quit();
                }
                return {std::string("ok"), std::nullopt};
            }
            tab.scripts.push_back("other");
            return {std::string("ok"), std::nullopt};
        }
        return {std::nullopt, std::string("no such tab")};
    }
};

}  // namespace vorn::test
