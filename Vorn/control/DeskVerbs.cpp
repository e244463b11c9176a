// The window manager's control face for the desk's own verbs: each runs its family's handler on the
// manager while it lives; and the `gestures` verb, the gesture probe's status and steering.
#include "Vorn/control/DeskVerbs.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Vorn/agents/DeskAgents.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/input/Gestures.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/VerbWords.h"

namespace vorn {

namespace DeskVerbs {

namespace {

// Reads the probe once, so the four members describe the same moment.
nlohmann::json probeStatus() {
    auto s = Gestures::shared().status();
    return {{"probing", s.probing}, {"seen", s.seen}, {"last", s.last}, {"note", s.note}};
}

}  // namespace

// The desk argument goes unused because the probe lives in the shared Gestures object. The verb is
// still called through onManager like its neighbours, so it is refused when the manager is gone.
CommandResult gestures(const Words& w, DeskCore&) {
    const std::string& sub = VerbWords::at(w, 0);
    if (sub == "probe") {
        auto asked = VerbWords::whole(VerbWords::at(w, 1));
        // Falls back to 60 when whole() yields no number. VerbWords::at is called with no size
        // check, so it is relied on to accept an index past the end.
        long long seconds = asked.value_or(60);
        // The length is held between 5 and 600 seconds: 2 becomes 5 and 3600 becomes 600. Clamping
        // happens in long long, before the cast, so a huge number cannot wrap when narrowed to
        // int.
        Gestures::shared().probe(int(std::max(5LL, std::min(600LL, seconds))));
        return CommandResult::success(
            {{"probing_for_s", seconds}, {"log", "~/Library/Logs/Vorn/vorn.log  (gesture: lines)"}});
    }
    // Stopping comes before the status is read, so the reply shows the state after the stop. No
    // word, or an unknown one, also lands here and simply gets the status; this verb has no usage
    // refusal.
    if (sub == "stop") Gestures::shared().stop();
    return CommandResult::success(probeStatus());
}

}  // namespace DeskVerbs

namespace {

constexpr std::string_view kManagerUnavailable = "window manager unavailable";

}  // namespace

using Words = std::vector<std::string>;

// The handler returns plain JSON, so the success wrapper is added here; the handler itself has no
// way to refuse. The other DeskVerbs handlers build their own CommandResult.
CommandResult WindowManagerControl::cliSessions() {
    return onManager(kManagerUnavailable, [](DeskCore& wm) { return CommandResult::success(DeskVerbs::cliSessions(wm)); });
}
// The lambda borrows `w`, which is only good until this call returns, so onManager must run it at
// once and not keep it for later. The same holds for every wrapper below that takes words.
CommandResult WindowManagerControl::cliShape(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cliShape(wm, w); });
}
CommandResult WindowManagerControl::cliArrange(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cliArrange(wm, w); });
}
CommandResult WindowManagerControl::cliUndo() {
    return onManager(kManagerUnavailable, [](DeskCore& wm) { return DeskVerbs::cliUndo(wm); });
}
CommandResult WindowManagerControl::cliFeedbackReview(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cliFeedbackReview(wm, w); });
}
CommandResult WindowManagerControl::cliShow(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cliShow(wm, w); });
}
// Panels work on the tiles, not on the manager. deskTiles is dereferenced without a test, so it
// must be set for as long as the manager can be reached this way; `messages`, `setup` and `ask`
// rely on the same.
CommandResult WindowManagerControl::cliPanel(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cliPanel(*wm.deskTiles, w); });
}
CommandResult WindowManagerControl::cliPowerUp() {
    return onManager(kManagerUnavailable, [](DeskCore& wm) { return DeskVerbs::cliPowerUp(wm); });
}
// From here on the DeskVerbs handlers take the words first and the desk or tiles second, the
// reverse of the cli-prefixed ones above.
CommandResult WindowManagerControl::cliTheme(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::theme(w, wm); });
}
CommandResult WindowManagerControl::cliPlain(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::plain(w, wm); });
}
CommandResult WindowManagerControl::cliCassette(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::cassette(w, wm); });
}
CommandResult WindowManagerControl::cliSkin(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::skin(w, wm); });
}
CommandResult WindowManagerControl::cliProfile(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::profile(w, wm); });
}
CommandResult WindowManagerControl::cliMessages(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::messages(w, *wm.deskTiles); });
}
CommandResult WindowManagerControl::cliSetup(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::setup(w, *wm.deskTiles); });
}
CommandResult WindowManagerControl::cliAsk(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::ask(w, *wm.deskTiles); });
}
CommandResult WindowManagerControl::cliRing(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::ring(w, wm); });
}
CommandResult WindowManagerControl::cliFiles(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::files(w, wm); });
}
CommandResult WindowManagerControl::cliGestures(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return DeskVerbs::gestures(w, wm); });
}
// The one verb here without a DeskVerbs handler: the words go straight to the idea queue held by
// the desk's agents, which parses them itself.
CommandResult WindowManagerControl::cliThought(const Words& w) {
    return onManager(kManagerUnavailable, [&w](DeskCore& wm) { return deskAgents(wm).thoughts().cli(w); });
}

}  // namespace vorn
