#pragma once
// A fixture for the desk commands and the user's drags: the window manager on the fixture desk with
// its animator's writes recorded, windows put under management by hand, a console sink that records
// what it is told and answers from scripted rows and cells, and a configuration file of its own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/config/AppConfig.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/ConsoleSink.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

class RecordingConsole final : public ConsoleSink {
public:
    struct Flash {
        std::string display;  // "*" for every console
        std::string text;
        bool operator==(const Flash&) const = default;
    };
    std::vector<Flash> flashes;
    std::map<std::string, std::optional<std::string>> hint;
    std::map<std::string, std::pair<std::optional<WindowID>, std::optional<int>>> target;
    std::map<std::string, std::optional<WindowID>> armed;
    // Scripted answers.
    std::vector<std::pair<Rect, WindowID>> rows;
    std::vector<std::pair<Rect, int>> cells;
    std::optional<Rect> app;

    void flash(const std::string& display, const std::string& text, double) override { flashes.push_back({display, text}); }
    void flashAll(const std::string& text, double) override { flashes.push_back({"*", text}); }
    void setDropHint(const std::string& display, const std::optional<std::string>& h) override { hint[display] = h; }
    void setDragTarget(const std::string& display, std::optional<WindowID> row, std::optional<int> cell) override {
        target[display] = {row, cell};
    }
    bool hasDragTarget(const std::string& display) const override {
        auto it = target.find(display);
        return it != target.end() && (it->second.first || it->second.second);
    }
    void setTradeArmed(const std::string& display, std::optional<WindowID> id) override { armed[display] = id; }
    std::optional<WindowID> tradeArmed(const std::string& display) const override {
        auto it = armed.find(display);
        return it == armed.end() ? std::nullopt : it->second;
    }
    std::vector<std::pair<Rect, WindowID>> dragRows(const std::string&) const override { return rows; }
    std::optional<int> stripCell(const std::string&, Point p) const override {
        for (const auto& [r, c] : cells)
            if (r.contains(p)) return c;
        return std::nullopt;
    }
    std::optional<Rect> appRect(const std::string&) const override { return app; }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& f : flashes) out.push_back(f.text);
        return out;
    }
    std::optional<std::string> lastText() const {
        return flashes.empty() ? std::nullopt : std::optional<std::string>(flashes.back().text);
    }
};

struct DeskInputDesk : ManagerDesk {
    struct Write {
        WindowID id = 0;
        std::optional<CGPoint> position;
        std::optional<CGSize> size;
    };
    std::shared_ptr<RecordingConsole> console = std::make_shared<RecordingConsole>();
    AppConfig config{home.path() + "/vorn.toml", loop};
    std::vector<Write> writes;
    LogCapture log;
    DisplayState* display = nullptr;

    DeskInputDesk() : ManagerDesk(MadeAtOnce{}) {
        wm->animator->write = [this](WindowID id, const AXUIElementRef&, std::optional<CGPoint> p, std::optional<CGSize> s) {
            writes.push_back({id, p, s});
        };
        wm->animator->onSettled = [this](WindowID id) { wm->settled(id); };
        wm->consoleSink = console;
        wm->configService = &config;
        display = wm->displays.at(wm->displayOrder.front()).get();
        clock->advance(1);
        loop.drain();
    }

    DisplayState& second() { return *wm->displays.at(wm->displayOrder.at(1)); }
    WorkspaceState& space(DisplayState* on = nullptr) { return (on ? on : display)->currentSpace(); }

    // A managed window of another application in the tree of `workspace` on `on` (the first display
    // by default); floating windows join no tree.
    Managed& manage(WindowID id, std::string app = "App", int workspace = 0, DisplayState* on = nullptr, bool floating = false) {
        if (!on) on = display;
        Managed m;
        m.id = id;
        m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, 4242, id);
        m.pid = 4242;
        m.actor = wm->actor(4242, "App");
        m.appName = std::move(app);
        m.bundleID = "com.example.app";
        m.display = on->key;
        m.workspace = workspace;
        m.floating = floating;
        wm->windows[id] = m;
        if (!floating) on->spaces[size_t(workspace)]->tree.insert(id);
        return wm->windows[id];
    }
    // Lays out the first display at once, so that its last arrangement holds the slots.
    void layOut(DisplayState* on = nullptr) {
        wm->applyLayout(on ? *on : *display, false, false);
        loop.drain();
    }
    Rect slot(WindowID id, DisplayState* on = nullptr) { return (on ? on : display)->lastArrangement->frames.at(id); }
    std::vector<std::string> lines() { return log.take(); }
    bool logged(const std::string& text) const { return log.has(text); }
};

}  // namespace vorn::test
