#pragma once
// A private virtual X server for one test process: Xvfb on a free display it picks itself
// (-displayfd), a private HOME and runtime folder, ended by pid when the suite ends. Programs started
// with start() get its DISPLAY and are ended, in reverse order, by the test that owns them. All of
// them carry the test program's mark, so a program that dies without ending them (a crash) has its
// watcher end them (see PrivateRun).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/desk/CGGeometry.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn::test {

// Polls until `condition` holds or `seconds` pass, a few milliseconds apart (never a fixed wait).
inline bool within(double seconds, const std::function<bool()>& condition) {
    return eventually(condition, seconds, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

// What the server itself says of a window, through the test's own connection.
inline CGRect geometryOf(xcb_connection_t* c, uint32_t window) {
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g) return CGRect::null();
    CGRect r(g->x, g->y, g->width, g->height);
    std::free(g);
    return r;
}
inline bool isViewable(xcb_connection_t* c, uint32_t window) {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
}
inline xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
inline xcb_atom_t atomOf(xcb_connection_t* c, const std::string& name) {
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t out = a ? a->atom : 0;
    std::free(a);
    return out;
}
// A window's property of 32-bit words (atoms, windows, cardinals); empty when it has none.
inline std::vector<uint32_t> wordsOf(xcb_connection_t* c, uint32_t window, const std::string& property) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atomOf(c, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                     nullptr);
    std::vector<uint32_t> out;
    if (r && r->format == 32) {
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}
// A window's text property (UTF-8 or Latin-1 bytes as they are); empty when it has none.
inline std::string textOf(xcb_connection_t* c, uint32_t window, const std::string& property) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atomOf(c, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                     nullptr);
    std::string out;
    if (r && r->format == 8) out.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return out;
}
// The window _NET_ACTIVE_WINDOW names (0: none).
inline uint32_t activeWindowOf(xcb_connection_t* c) {
    auto w = wordsOf(c, rootOf(c), "_NET_ACTIVE_WINDOW");
    return w.empty() ? 0 : w[0];
}
// The keycode that carries a keysym on the server's keyboard; 0 when none does.
inline xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1)), nullptr);
    xcb_keycode_t found = 0;
    for (int k = 0; map && k <= setup->max_keycode - setup->min_keycode && !found; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (xcb_get_keyboard_mapping_keysyms(map)[k * map->keysyms_per_keycode + j] == keysym)
                found = xcb_keycode_t(setup->min_keycode + k);
    std::free(map);
    return found;
}

// A program started in the server's environment; ended with SIGTERM (then SIGKILL) when destroyed.
class XProcess {
public:
    XProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool captureStdout = false) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int out[2] = {-1, -1};
        if (captureStdout && ::pipe(out) == 0) {
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
        } else {
            // Never the test's own output: a program left behind would hold it open.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ok_ = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (out[1] >= 0) ::close(out[1]);
        out_ = out[0];
    }
    ~XProcess() { end(); }
    XProcess(const XProcess&) = delete;
    XProcess& operator=(const XProcess&) = delete;

    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    // The first line the program printed, within `seconds`.
    std::optional<std::string> firstLine(double seconds = 10) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char ch;
            if (::read(out_, &ch, 1) != 1) break;
            if (ch == '\n') return line;
            line += ch;
        }
        return std::nullopt;
    }
    bool running() {
        if (!ok_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ok_ = false;
            exitStatus_ = status;
        }
        return ok_;
    }
    std::optional<int> exitCode() const {
        if (!exitStatus_ || !WIFEXITED(*exitStatus_)) return std::nullopt;
        return WEXITSTATUS(*exitStatus_);
    }
    void signal(int sig) {
        if (ok_) ::kill(pid_, sig);
    }
    void end() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        if (!within(5, [&] { return !running(); })) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            ok_ = false;
        }
    }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    int out_ = -1;
    std::optional<int> exitStatus_;
};

class XvfbServer {
public:
    XvfbServer() : home_("vorn-x11") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        server_ = std::make_unique<XProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"},
            baseEnvironment());
        ::close(fds[1]);
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a loaded machine compiles its keymap slowly
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char ch;
            if (::read(fds[0], &ch, 1) != 1 || ch == '\n') break;
            number += ch;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() { server_.reset(); }

    static bool available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }
    bool ok() const { return !display_.empty(); }
    pid_t pid() const { return server_ ? server_->pid() : -1; }
    const std::string& display() const { return display_; }
    const std::string& home() const { return home_.path(); }

    std::vector<std::string> environment() const {
        auto env = baseEnvironment();
        env.push_back("DISPLAY=" + display_);
        return env;
    }
    std::unique_ptr<XProcess> start(const std::vector<std::string>& argv, bool captureStdout = false) const {
        return std::make_unique<XProcess>(argv, environment(), captureStdout);
    }

private:
    std::vector<std::string> baseEnvironment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("HOME=" + home_.path());
        env.push_back("XDG_RUNTIME_DIR=" + home_.path());
        return env;
    }

    TempDir home_;
    std::unique_ptr<XProcess> server_;
    std::string display_;
};

}  // namespace vorn::test
