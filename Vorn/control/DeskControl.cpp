// What a desk without a part answers for the verbs that part serves: code 5 "<verb>: not available
// yet" for the service panels, diagnostics, comms and terminal verbs, code 3 "window manager
// unavailable" for the verbs that run on the window manager.
#include "Vorn/control/DeskControl.h"

namespace vorn {

namespace {

using Words = std::vector<std::string>;

// The words never reach this helper, so a malformed call gets the same refusal as a well-formed
// one. The verb is spelled by hand at each call below and has to match what the user typed.
CommandResult notYet(const std::string& verb) { return CommandResult::refusal(ReplyCode::notRun, verb + ": not available yet"); }
// DeskVerbs.cpp holds the same wording in kManagerUnavailable; change both together, or one
// condition will be reported in two ways.
CommandResult noManager() { return CommandResult::refusal(ReplyCode::noManager, "window manager unavailable"); }

}  // namespace

// These bodies are virtual but not pure, so a desk that leaves one out still compiles and answers
// with the refusal. InterimDeskControl overrides none of them.
CommandResult DeskControl::cliComms(const Words&) { return notYet("comms"); }
CommandResult DeskControl::cliDoctor() { return notYet("doctor"); }
CommandResult DeskControl::cliAI(const Words&) { return notYet("ai"); }
CommandResult DeskControl::cliMinimums(const Words&) { return notYet("minimums"); }
CommandResult DeskControl::cliFind(const Words&) { return notYet("find"); }
CommandResult DeskControl::cliCloudflare(const Words&) { return notYet("cloudflare"); }
CommandResult DeskControl::cliTollo(const Words&) { return notYet("tollo"); }
// Uses the same code as notYet but its own text, because it names the tile and not the verb. The
// link is ignored. It pairs with offersVideo(), which is false by default: a desk that turns that
// on needs its own tvPlay too.
CommandResult DeskControl::tvPlay(const std::optional<std::string>&) {
    return CommandResult::refusal(ReplyCode::notRun, "tv: the video tile is not available yet");
}
CommandResult DeskControl::cliTerm(const Words&) { return notYet("term"); }

// Each verb from here down has an override in WindowManagerControl, defined in DeskVerbs.cpp. A
// new verb added without one would still compile, and would report a missing manager even while
// one is running.
CommandResult DeskControl::cliSessions() { return noManager(); }
CommandResult DeskControl::cliShape(const Words&) { return noManager(); }
CommandResult DeskControl::cliArrange(const Words&) { return noManager(); }
CommandResult DeskControl::cliUndo() { return noManager(); }
CommandResult DeskControl::cliFeedbackReview(const Words&) { return noManager(); }
CommandResult DeskControl::cliShow(const Words&) { return noManager(); }
CommandResult DeskControl::cliPanel(const Words&) { return noManager(); }
CommandResult DeskControl::cliPowerUp() { return noManager(); }
CommandResult DeskControl::cliTheme(const Words&) { return noManager(); }
CommandResult DeskControl::cliPlain(const Words&) { return noManager(); }
CommandResult DeskControl::cliCassette(const Words&) { return noManager(); }
CommandResult DeskControl::cliSkin(const Words&) { return noManager(); }
CommandResult DeskControl::cliProfile(const Words&) { return noManager(); }
CommandResult DeskControl::cliMessages(const Words&) { return noManager(); }
CommandResult DeskControl::cliSetup(const Words&) { return noManager(); }
CommandResult DeskControl::cliAsk(const Words&) { return noManager(); }
CommandResult DeskControl::cliRing(const Words&) { return noManager(); }
CommandResult DeskControl::cliFiles(const Words&) { return noManager(); }
CommandResult DeskControl::cliGestures(const Words&) { return noManager(); }
CommandResult DeskControl::cliThought(const Words&) { return noManager(); }

}  // namespace vorn
