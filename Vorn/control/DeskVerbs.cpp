#include "Vorn/control/DeskVerbs.h"

#include <map>

#include <nlohmann/json.hpp>

#include "Vorn/input/Gestures.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/VerbWords.h"

namespace vorn::DeskVerbs {

namespace {

const std::map<std::string_view, Handler>& handlers() {
    static const std::map<std::string_view, Handler> table{
        {"sessions", [](const Words&, DeskCore& wm) { return CommandResult::success(cliSessions(wm)); }},
        {"shape", [](const Words& w, DeskCore& wm) { return cliShape(wm, w); }},
        {"arrange", [](const Words& w, DeskCore& wm) { return cliArrange(wm, w); }},
        {"undo", [](const Words&, DeskCore& wm) { return cliUndo(wm); }},
        {"feedback-review", [](const Words& w, DeskCore& wm) { return cliFeedbackReview(wm, w); }},
        {"show", [](const Words& w, DeskCore& wm) { return cliShow(wm, w); }},
        {"panel", [](const Words& w, DeskCore& wm) { return cliPanel(*wm.deskTiles, w); }},
        {"powerup", [](const Words&, DeskCore& wm) { return cliPowerUp(wm); }},
        {"theme", theme},
        {"plain", plain},
        {"cassette", cassette},
        {"skin", skin},
        {"profile", profile},
        {"messages", [](const Words& w, DeskCore& wm) { return messages(w, *wm.deskTiles); }},
        {"setup", [](const Words& w, DeskCore& wm) { return setup(w, *wm.deskTiles); }},
        {"ask", [](const Words& w, DeskCore& wm) { return ask(w, *wm.deskTiles); }},
        {"ring", ring},
        {"files", files},
        {"gestures", gestures},
    };
    return table;
}

nlohmann::json probeStatus() {
    auto s = Gestures::shared().status();
    return {{"probing", s.probing}, {"seen", s.seen}, {"last", s.last}, {"note", s.note}};
}

}  // namespace

const Handler* find(std::string_view verb) {
    auto it = handlers().find(verb);
    return it == handlers().end() ? nullptr : &it->second;
}

CommandResult run(const Handler& handler, const Words& words, DeskControl& desk) {
    auto wm = desk.manager();
    if (!wm) return CommandResult::refusal(ReplyCode::noManager, "window manager unavailable");
    return handler(words, *wm);
}

CommandResult gestures(const Words& w, DeskCore&) {
    const std::string& sub = VerbWords::at(w, 0);
    if (sub == "probe") {
        auto asked = VerbWords::whole(VerbWords::at(w, 1));
        long long seconds = asked.value_or(60);
        Gestures::shared().probe(int(std::max(5LL, std::min(600LL, seconds))));
        return CommandResult::success(
            {{"probing_for_s", seconds}, {"log", "~/Library/Logs/Vorn/vorn.log  (gesture: lines)"}});
    }
    if (sub == "stop") Gestures::shared().stop();
    return CommandResult::success(probeStatus());
}

}  // namespace vorn::DeskVerbs
