// The web panel bridge: which posted messages raise or clear the alert, and which are refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/web/PanelBridge.h"

namespace vorn {
namespace {

using PanelBridge::Origin;
using Kind = PanelBridge::Verdict::Kind;

// Parsed bodies go to PanelBridge::judge with the sender's origin and the panel's bridge host, and
// the verdict's kind and on flag are checked. Some verdicts then pass through logLine, which also
// takes the panel's name and the origin, to pin the logged wording.
TEST(WebPanelBridge, MessagesAndOrigins) {
    // Port 0 stands for the scheme's default: it is accepted like an explicit 443, while 8443 is
    // refused. The last field says whether the main frame sent the message.
    const Origin home{"https", "views.test", 0, true};
    struct Case {
        const char* name;
        const char* body;
        Origin origin;
        Kind kind;
        bool on;
    };
    // The on flag is true only in an alert verdict, so the v 2 row expects false although its body
    // says true. A version given as text falls back to 1, but an on given as text is not converted
    // and the message is ignored.
    const Case cases[] = {
        {"no v", R"({"action":"alert","on":true})", home, Kind::alert, true},
        {"v 1, off", R"({"v":1,"action":"alert","on":false})", home, Kind::alert, false},
        {"v 2", R"({"v":2,"action":"alert","on":true})", home, Kind::unsupportedVersion, false},
        {"v text counts as 1", R"({"v":"2","action":"alert","on":true})", home, Kind::alert, true},
        {"on as text", R"({"v":1,"action":"alert","on":"true"})", home, Kind::ignored, false},
        {"other action", R"({"action":"reload","on":true})", home, Kind::ignored, false},
        {"not an object", R"([1,2])", home, Kind::ignored, false},
        {"iframe", R"({"action":"alert","on":true})", Origin{"https", "views.test", 0, false}, Kind::refusedOrigin, false},
        {"other host", R"({"action":"alert","on":true})", Origin{"https", "evil.test", 0, true}, Kind::refusedOrigin, false},
        {"http, same host", R"({"action":"alert","on":true})", Origin{"http", "views.test", 0, true}, Kind::refusedOrigin, false},
        {"other port", R"({"action":"alert","on":true})", Origin{"https", "views.test", 8443, true}, Kind::refusedOrigin, false},
        {"explicit 443", R"({"action":"alert","on":true})", Origin{"https", "views.test", 443, true}, Kind::alert, true},
    };
    for (const auto& c : cases) {
        auto verdict = PanelBridge::judge(nlohmann::json::parse(c.body), c.origin, "views.test");
        EXPECT_EQ(verdict.kind, c.kind) << c.name;
        EXPECT_EQ(verdict.on, c.on) << c.name;
    }
    // The empty body has no action, yet the verdict is about the origin: a wrong origin is refused
    // whatever the body holds.
    auto refused = PanelBridge::judge(nlohmann::json::object(), Origin{"https", "evil.test", 0, false}, "views.test");
    EXPECT_EQ(PanelBridge::logLine(refused, "VIEWS", Origin{"https", "evil.test", 0, false}),
              "panel VIEWS: bridge message refused (origin evil.test, main=false)");
    // The version is judged without an action being present, and the verdict keeps the number for
    // the log line.
    auto v2 = PanelBridge::judge(nlohmann::json::parse(R"({"v":2})"), home, "views.test");
    EXPECT_EQ(PanelBridge::logLine(v2, "VIEWS", home), "panel VIEWS: bridge v2 unsupported");
    // The same body and origin were accepted in the first row, so only the empty host can cause
    // this refusal.
    EXPECT_EQ(PanelBridge::judge(nlohmann::json::parse(cases[0].body), home, "").kind, Kind::refusedOrigin)
        << "a panel without a bridge host accepts nothing";
}

}  // namespace
}  // namespace vorn
