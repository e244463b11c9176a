#pragma once
// A fresh application kit for each test: a new application object on an in-memory window server
// (one 1920 × 1080 screen), no alerts queued, the arrow cursor, an empty status bar and a main run
// loop on a manual clock.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn::test {

class UiTest : public ::testing::Test {
protected:
    UiTest() : clock_(std::make_shared<ManualClock>(1000.0)), loop_(clock_) {
        RunLoop::setMain(&loop_);
        Application::resetShared();
        server = std::make_shared<LocalWindowServer>();
        Application::shared().setWindowServer(server);
        AlertResponder::reset();
        Cursor::reset();
        StatusBar::system().reset();
        URLOpener::reset();
    }
    ~UiTest() override {
        StatusBar::system().reset();
        RunLoop::setMain(nullptr);
    }

    Application& app() { return Application::shared(); }
    RunLoop& loop() { return loop_; }

    // A mouse event at a desk point (origin top left of the screen).
    static Event at(EventType type, double x, double y, int clicks = 1) { return Event::mouse(type, CGPoint{x, y}, clicks); }

    std::shared_ptr<LocalWindowServer> server;

private:
    std::shared_ptr<ManualClock> clock_;
    RunLoop loop_;
};

// A flipped view (origin top left) that records the events it receives.
class RecordingView : public View {
public:
    explicit RecordingView(CGRect frame = {}, bool flipped = true) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }
    void mouseDown(const Event& e) override { log.push_back("down " + identifier + " " + point(e)); }
    void mouseUp(const Event& e) override { log.push_back("up " + identifier + " " + point(e)); }
    void mouseDragged(const Event& e) override { log.push_back("dragged " + identifier + " " + point(e)); }
    void mouseMoved(const Event&) override { log.push_back("moved " + identifier); }
    void mouseEntered(const Event&) override { log.push_back("entered " + identifier); }
    void mouseExited(const Event&) override { log.push_back("exited " + identifier); }
    void otherMouseDown(const Event& e) override { log.push_back("other " + identifier + " " + std::to_string(e.buttonNumber)); }
    void keyDown(const Event& e) override { log.push_back("key " + identifier + " " + std::to_string(e.keyCode) + " " + e.characters); }
    bool acceptsFirstResponder() const override { return takesKeys; }

    std::string point(const Event& e) const {
        CGPoint p = convertFromWindow(e.locationInWindow);
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " x" + std::to_string(e.clickCount);
    }

    bool takesKeys = false;
    std::vector<std::string>& log = shared();
    static std::vector<std::string>& shared() {
        static std::vector<std::string> entries;
        return entries;
    }

private:
    bool flipped_;
};

}  // namespace vorn::test
