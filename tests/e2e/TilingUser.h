#pragma once
// A tiling user at the running vorn: a private home (with a vorn.toml when the test gives one), the
// default desk or a desk file, and what the user does and sees through the desk driver — keys,
// clicks, drags, the desk's windows, screenshots — with vorn's own view (its log, its control
// socket's answers and focus events) to know when it has acted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/theme/SRGBColour.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/StreamingHelper.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn::e2e {

struct TilingUser : ::testing::Test {
    test::TempDir home{"vorn-e2e-user"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::nullopt};
    std::unique_ptr<RunningVorn> vorn;
    std::unique_ptr<test::StreamingHelper> focusEvents;
    int shots = 0;

    // Starts vorn with `config` as vorn.toml (none: the defaults) on the desk file `deskFile` of the
    // fixtures (none: the default desk) and waits until its bar tap is armed and it took the desk's
    // windows; focus events are read from then on.
    void start(const std::string& config = "", const std::string& deskFile = "") {
        if (!deskFile.empty()) ::setenv("VORN_DESK", (std::string(VORN_FIXTURES_DIR) + "/desk/" + deskFile).c_str(), 1);
        if (!config.empty()) {
            ASSERT_TRUE(Paths::makeDirectories(home / ".config/vorn"));
            ASSERT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml", config));
        }
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(control()); }, 30)) << vorn->log();
        ASSERT_TRUE(test::eventually([&] { return logHas("bar tap: armed") && logHas("managing "); }, 30)) << vorn->log();
        focusEvents = std::make_unique<test::StreamingHelper>(std::vector<std::string>{"subscribe", "--events", "focus"});
        auto hello = focusEvents->nextLine(10);
        ASSERT_TRUE(hello && (*hello)["type"] == "hello") << (hello ? hello->dump() : "no hello");
    }

    std::string control() const { return home / "Library/Application Support/Vorn/vorn.sock"; }
    std::string log() const { return vorn->log(); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
    size_t logCount(const std::string& text) const {
        const std::string all = log();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
        return n;
    }

    // One desk-driver request; a refusal fails the test.
    nlohmann::json ask(const nlohmann::json& request) {
        nlohmann::json answer = vorn->ask(request);
        EXPECT_TRUE(answer.is_object() && answer["ok"] == true) << request << " → " << answer;
        return answer;
    }
    nlohmann::json state() { return vorn->ask({{"cmd", "state"}}); }
    // The desk's windows, front to back (a value: a range-for over `state()["windows"]` would walk
    // a list whose document is already gone).
    nlohmann::json deskWindows() { return state()["windows"]; }
    // One control-socket command of vorn itself, its answer's data.
    nlohmann::json command(const std::string& cmd, const std::vector<std::string>& args = {}) {
        nlohmann::json answer = nlohmann::json::parse(
            test::askUnixLine(control(), nlohmann::json{{"cmd", cmd}, {"args", args}}.dump()), nullptr, false);
        return answer.is_object() && answer.contains("data") ? answer["data"] : answer;
    }
    // The workspace vorn shows on the display the user is at (from 1).
    int workspace() {
        nlohmann::json status = command("status");
        return status.is_object() && status["workspace"].is_number() ? status["workspace"].get<int>() : 0;
    }
    void key(const std::string& k, std::vector<std::string> modifiers = {"ctrl", "alt", "cmd"}) {
        ask({{"cmd", "key"}, {"key", k}, {"modifiers", modifiers}});
    }

    // The desk's window `id` as it is now; none when the desk has no such window.
    std::optional<nlohmann::json> window(WindowID id) {
        for (const auto& w : deskWindows())
            if (w["window"] == id) return w;
        return std::nullopt;
    }
    Rect frameOf(WindowID id) {
        auto w = window(id);
        return w ? rectOf((*w)["frame"]) : Rect{};
    }
    // The application windows on screen (the system's and vorn's own left out), front to back.
    std::vector<nlohmann::json> appWindows() {
        std::vector<nlohmann::json> out;
        for (const auto& w : deskWindows())
            if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && w["app"] != "Dock" && w["app"] != "Finder")
                out.push_back(w);
        return out;
    }
    std::vector<WindowID> windowsOf(const std::string& app) {
        std::vector<WindowID> out;
        for (const auto& w : deskWindows())
            if (w["app"] == app && w["own"] == false && w["layer"] == 0) out.push_back(w["window"].get<WindowID>());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The frontmost application window under a point, as a click there would reach it.
    std::optional<WindowID> windowAt(Point p) {
        for (const auto& w : deskWindows())
            if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && rectOf(w["frame"]).contains(p))
                return w["window"].get<WindowID>();
        return std::nullopt;
    }

    // Waits for vorn's `focus` event naming window `id`.
    bool focusReaches(WindowID id, double seconds = 10) {
        return test::eventually([&] {
            auto line = focusEvents->nextLine(0.2);
            return line && (*line)["type"] == "focus" && (*line)["data"]["window_id"] == id;
        }, seconds);
    }

    // Every frame of the desk unchanged between two reads at least `quiet` seconds apart: the layout
    // and vorn's own writes have come to rest.
    bool settled(double quiet = 1.2, double seconds = 20) {
        auto frames = [&] {
            std::map<WindowID, Rect> out;
            for (const auto& w : deskWindows()) out[w["window"].get<WindowID>()] = rectOf(w["frame"]);
            return out;
        };
        auto same = [](const std::map<WindowID, Rect>& a, const std::map<WindowID, Rect>& b) {
            if (a.size() != b.size()) return false;
            for (const auto& [id, r] : a) {
                auto other = b.find(id);
                if (other == b.end() || !near(r.x, other->second.x) || !near(r.y, other->second.y) ||
                    !near(r.w, other->second.w) || !near(r.h, other->second.h))
                    return false;
            }
            return true;
        };
        auto since = std::chrono::steady_clock::now();
        auto last = frames();
        return test::eventually([&] {
            auto now = frames();
            if (!same(now, last)) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::duration<double>(quiet);
        }, seconds);
    }

    // A screenshot of the first display, one pixel a point (kept under $VORN_KEEP_PNG with `name`).
    Image screenshot(const std::string& name) {
        nlohmann::json shot = ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"display", 1}, {"scale", 1}});
        auto image = Image::load(shot["files"][0].get<std::string>());
        EXPECT_TRUE(image) << image.error();
        if (!image) return Image();
        if (const char* keep = std::getenv("VORN_KEEP_PNG"))
            (void)image->bitmap().writePNG(std::string(keep) + "/" + std::to_string(++shots) + "-" + name + ".png");
        return *image;
    }
};

// The pixel of a one-pixel-a-point screenshot of the first display at a desk point.
inline Color pixelAt(const Image& image, Point p) { return image.bitmap().pixel(int(p.x), int(p.y)); }

inline bool nearColour(const Color& c, const SRGBColour& want, double within = 0.06) {
    return std::abs(c.red - want.r) < within && std::abs(c.green - want.g) < within && std::abs(c.blue - want.b) < within;
}

}  // namespace vorn::e2e
