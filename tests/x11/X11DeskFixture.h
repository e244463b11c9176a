#pragma once
// The X11 desk on a private Xvfb, run on a loop thread of its own as the program runs it on its main
// loop; the test talks to it through the Mac-named functions from its own thread (as the
// Accessibility queues do) and checks the server through a connection of its own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXObserver.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/WindowSystem.h"
#include "Platform/x11/X11Desk.h"
#include "x11/XvfbServer.h"
#include "support/TestPaths.h"

namespace vorn::test {

class X11DeskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (XvfbServer::available()) server_ = new XvfbServer();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        ASSERT_TRUE(server_->ok()) << "Xvfb did not start";
        own_ = xcb_connect(server_->display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(own_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root;
        thread_ = std::thread([this] { loop_.run(); });
        ASSERT_TRUE(within(10, [&] { return loop_.running(); }));
    }

    void TearDown() override {
        stopDesk();
        while (!clients_.empty()) clients_.pop_back();  // the last started ends first
        loop_.stop();
        if (thread_.joinable()) thread_.join();
        if (own_) xcb_disconnect(own_);
    }

    // Closes a test's own kit window and detaches the window-server link it drew through, on the
    // desk's loop, before the desk itself ends.
    template <class Link, class OwnWindow>
    void endOwnWindow(Link& link, OwnWindow& window) {
        if (!link) return;
        (void)loop_.postAndWait([&] {
            window.reset();
            link->detach();
            link.reset();
        }, 60, 60);
    }

    Result<std::shared_ptr<X11Desk>, std::string> startDesk(X11Desk::Options options = {}) {
        options.display = server_->display();
        auto started = loop_.postAndWait(
            std::function<Result<std::shared_ptr<X11Desk>, std::string>()>([&] { return X11Desk::start(loop_, options); }),
            20, 30);
        if (!started) {
            ADD_FAILURE() << "the desk's loop did not answer";
            return unexpected(std::string("the loop did not answer"));
        }
        if (!*started) ADD_FAILURE() << "the desk did not start: " << started->error();
        if (*started) {
            desk_ = **started;
            WindowSystem::install(desk_);
        }
        return *started;
    }

    void stopDesk() {
        if (!desk_) return;
        auto desk = desk_;
        desk_.reset();
        (void)loop_.postAndWait([desk] { desk->stop(); }, 10, 10);
        WindowSystem::install(nullptr);
    }

    // Our own client, started with `args`; answers its window once the desk manages it (0 if not).
    uint32_t openClient(const std::vector<std::string>& args, XProcess** made = nullptr) {
        std::vector<std::string> argv = {std::string(VORN_BIN_DIR) + "/x11_test_client"};
        argv.insert(argv.end(), args.begin(), args.end());
        clients_.push_back(server_->start(argv, true));
        if (made) *made = clients_.back().get();
        auto line = clients_.back()->firstLine();
        if (!line) return 0;
        uint32_t window = uint32_t(std::strtoul(line->c_str(), nullptr, 16));
        if (desk_ && !within(10, [&] { return managed(window); })) return 0;
        return window;
    }
    // A real program; its window is found through the desk.
    XProcess* run(const std::vector<std::string>& argv) {
        clients_.push_back(server_->start(argv));
        return clients_.back().get();
    }

    bool managed(uint32_t window) {
        for (auto& c : desk_->clients())
            if (c.window == window) return true;
        return false;
    }
    std::optional<X11Desk::ClientInfo> client(uint32_t window) {
        for (auto& c : desk_->clients())
            if (c.window == window) return c;
        return std::nullopt;
    }

    CGRect geometry(uint32_t window) { return geometryOf(own_, window); }
    std::vector<uint32_t> words(uint32_t window, const std::string& property) { return wordsOf(own_, window, property); }
    xcb_atom_t atom(const std::string& name) { return atomOf(own_, name); }
    uint32_t activeWindow() { return activeWindowOf(own_); }
    bool viewable(uint32_t window) { return isViewable(own_, window); }

    AXUIElementRef windowElement(uint32_t window) {
        auto c = client(window);
        return std::make_shared<AXUIElement>(AXUIElement::Kind::Window, c ? c->pid : 0, window);
    }

    // Accessibility notes heard for one application, by window.
    struct Heard {
        std::mutex mutex;
        std::vector<std::pair<uint32_t, std::string>> notes;
        size_t count(uint32_t window, const std::string& name) {
            std::lock_guard lock(mutex);
            return size_t(std::count(notes.begin(), notes.end(), std::make_pair(window, name)));
        }
    };
    AXObserverRef observe(pid_t pid, Heard& heard, const std::vector<std::string>& names) {
        AXObserverRef observer;
        auto callback = [](const AXObserverRef&, const AXUIElementRef& e, const std::string& n, void* refcon) {
            auto* h = static_cast<Heard*>(refcon);
            std::lock_guard lock(h->mutex);
            h->notes.emplace_back(e->window, n);
        };
        if (AXObserverCreate(pid, callback, &observer) != kAXErrorSuccess) return nullptr;
        auto app = AXUIElementCreateApplication(pid);
        for (auto& n : names) AXObserverAddNotification(observer, app, n, &heard);
        CFRunLoopAddSource(loop_, AXObserverGetRunLoopSource(observer));
        return observer;
    }

    static inline XvfbServer* server_ = nullptr;
    RunLoop loop_;
    std::thread thread_;
    std::shared_ptr<X11Desk> desk_;
    std::vector<std::unique_ptr<XProcess>> clients_;
    xcb_connection_t* own_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace vorn::test
