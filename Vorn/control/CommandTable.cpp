/*
 * Turns a verb and its words into a reply by finding the verb in one static table and calling the
 * handler stored there. Short verbs are parsed in this code, and the rest pass their words on to
 * the desk interface or a service. Beside the normal path through dispatch stand three others:
 * answerFromWords settles what the words alone decide, queueSnap queues the snap switch, and
 * toolWork returns a job to be run by the caller. An empty or false result from these means that
 * the request is not theirs. Usage refusals take their text from the same table.
 */
#include "Vorn/control/CommandTable.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include <nlohmann/json.hpp>

#include "Vorn/bridge/AgentStates.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/control/RemoteCommands.h"
#include "Vorn/control/ServiceVerbs.h"
#include "Vorn/control/VolumeCommand.h"
#include "Vorn/desk/SnapSwitch.h"
#include "Vorn/instruments/SoftVolume.h"
#include "Vorn/theme/PerfCommand.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/ContrastReport.h"
#include "VornCore/control/DoVerb.h"

namespace vorn::CommandTable {

namespace {

using json = nlohmann::json;
using Words = std::vector<std::string>;

// Lets handlers compare a word that may be missing without a bounds check: past the end it gives
// an empty string. That string is static, so the returned reference stays valid; otherwise the
// reference lives only as long as `w`.
const std::string& word(const Words& w, size_t i) {
    static const std::string none;
    return i < w.size() ? w[i] : none;
}

// A whole decimal number: an optional sign and digits only.
std::optional<long long> wholeNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // A sign alone has no digits and is refused here; all_of over an empty range would let it
    // through.
    if (start == s.size()) return std::nullopt;
    if (!std::all_of(s.begin() + long(start), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    long long v = 0;
    // from_chars reads a minus sign but not a plus, so only the plus is stepped over: "+7" is
    // parsed from the 7, "-7" from its sign.
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    // The digits were checked above, so this catches the numbers too large for a long long, such
    // as one of thirty nines. They give no value, not a clipped one.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The contrast audit of the current palette, or of every built-in one ("all"); findings fail with code 3.
CommandResult contrast(const Words& w, DeskControl&) {
    // The audit picks its own failure code, and its findings travel as data in the failed reply,
    // not as a refusal text.
    auto report = ContrastAudit::cli(w, Theme::palette(), Palette::all());
    return report.ok ? CommandResult::success(report.data) : CommandResult::failure(report.code, report.data);
}

// The rows are collected even when the desk can't be observed, because their number goes into the
// failure as "last_known". The rows themselves are given only on success, so a caller can't take a
// stale list for a current one.
CommandResult windows(const Words&, DeskControl& wm) {
    Observability seen = wm.observability();
    json rows = wm.cliWindows();
    if (seen.observable) return CommandResult::success(rows);
    // A locked screen is named first if both reasons hold; whenever it isn't locked, the reason
    // given is the sleeping display.
    return CommandResult::failure(ReplyCode::unobservable,
                                  {{"verdict", "UNVERIFIABLE"},
                                   {"reason", seen.locked ? "screen locked" : "main display asleep"},
                                   {"last_known", rows.is_array() ? rows.size() : 0},
                                   {"falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked  # Yes \u2192 locked"}});
}

// "usage: " and the verb's usage line from the table, with `tail` after it.
CommandResult usageRefusal(int code, std::string_view name, std::string_view tail = "") {
    // usage() gives an empty view for a name the table lacks, so `name` must match a verb there
    // exactly or the text ends after "usage: ".
    return CommandResult::refusal(code, "usage: " + std::string(usage(name)) + std::string(tail));
}

// People count workspaces from 1 and the desk from 0: `workspace 3` switches to index 2 and
// answers "workspace 3". The range test comes before the cast to int, so a huge number is refused
// and not cut down to a valid one.
CommandResult workspace(const Words& w, DeskControl& wm) {
    auto n = wholeNumber(word(w, 0));
    if (!n || *n < 1 || *n > 9) return usageRefusal(ReplyCode::usage, "workspace");
    wm.switchWorkspace(int(*n) - 1);
    return CommandResult::success("workspace " + std::to_string(*n));
}

// The direction is passed as a step of 1 or -1. The words are compared exactly, and a missing one
// is empty and so refused.
CommandResult focus(const Words& w, DeskControl& wm) {
    const std::string& which = word(w, 0);
    if (which != "next" && which != "prev") return usageRefusal(ReplyCode::usage, "focus");
    wm.focus(which == "next" ? 1 : -1);
    return CommandResult::success(which);
}

// A missing first word and one that names no window end in the same refusal, since both leave `id`
// empty.
CommandResult centre(const Words& w, DeskControl& wm) {
    std::optional<uint32_t> id;
    if (!w.empty()) id = wm.resolveWindow(w[0]);
    if (!id) return usageRefusal(ReplyCode::notFound, "centre", " \u2014 no such window");
    // Three states: on, off, or empty when the second word is missing or is something else. The
    // empty state is passed on for setCentre to decide.
    std::optional<bool> on;
    if (word(w, 1) == "on") on = true;
    else if (word(w, 1) == "off") on = false;
    if (!wm.setCentre(*id, on)) return CommandResult::refusal(ReplyCode::notFound, "centre needs the master-centre layout");
    // The state is read back after the change, so the reply tells what now holds even when no "on"
    // or "off" was given.
    return CommandResult::success({{"window_id", *id}, {"centre", wm.isCentre(*id)}});
}

// Needs exactly two words, so an application name with a space must arrive as one word. Both are
// resolved before anything moves; if either fails, the desk is left as it was.
CommandResult swap(const Words& w, DeskControl& wm) {
    if (w.size() != 2) return usageRefusal(ReplyCode::notFound, "swap");
    auto a = wm.resolveWindow(w[0]);
    auto b = wm.resolveWindow(w[1]);
    if (!a || !b) return usageRefusal(ReplyCode::notFound, "swap");
    if (!wm.swapWindows(*a, *b))
        return CommandResult::refusal(ReplyCode::notFound, "both windows must be tiled on the same display");
    return CommandResult::success({{"a", *a}, {"b", *b}});
}

// Shared by the handler and answerFromWords, so a wrong `ax` request gets the same reply on either
// path.
CommandResult axUsage() { return usageRefusal(ReplyCode::usage, "ax"); }

// The reply only confirms that the call was made and points to the log for the outcome.
CommandResult ax(const Words& w, DeskControl& wm) {
    if (word(w, 0) != "rearm") return axUsage();
    wm.rearmObservers("cli");
    return CommandResult::success("re-armed \u2014 see `ax: observers re-armed` in vorn.log");
}

// Without words, or with `--list`, this describes the actions and their key bindings; otherwise
// the first word is resolved to one action and run.
CommandResult doVerb(const Words& w, DeskControl& wm) {
    auto actions = Hotkeys::rawCases(Hotkeys::Action{});
    if (w.empty() || w[0] == "--list") {
        json list = json::array();
        for (auto a : actions) {
            std::string name(Hotkeys::caseName(a));
            // Excluded actions are kept out of the main list but named in an array of their own,
            // so a reader can see that they exist and aren't offered.
            if (DoVerb::excluded().count(name)) continue;
            list.push_back({{"action", name}, {"does", std::string(Hotkeys::desc(a))}, {"binding", wm.bindingText(a)}});
        }
        json excluded = json::array();
        for (const auto& e : DoVerb::excluded()) excluded.push_back(e);
        return CommandResult::success({{"actions", list}, {"excluded", excluded}});
    }
    std::vector<std::string> names;
    // All names are handed to the resolver, the excluded ones too; any refusal is its decision.
    // After this, resolved.name is used in place of the typed word.
    for (auto a : actions) names.emplace_back(Hotkeys::caseName(a));
    auto resolved = DoVerb::resolve(w[0], names);
    if (resolved.kind == DoVerb::Resolution::Kind::refused)
        return CommandResult::refusal(ReplyCode::usage, DoVerb::refusalText(resolved));
    auto action = Hotkeys::actionNamed(resolved.name);
    // The first test guards the dereference in the second. Asking canPerform beforehand means that
    // "ran" is not reported for an action the desk can't take.
    if (!action || !wm.canPerform(*action)) return CommandResult::refusal(ReplyCode::noManager, "dispatch unavailable");
    wm.performAction(*action);
    return CommandResult::success({{"ran", resolved.name}, {"does", std::string(Hotkeys::desc(*action))}});
}

// `perf snap on|off`: the switch and how each setting went; code 1 with "failed" when the tool left
// any setting unchanged.
CommandResult snapAnswer(bool on, const Snap::Report& report) {
    // Builds the reply for both the direct and the queued switch. "snap" holds the state that was
    // asked for, and stays so when some settings failed; "failed" is added only then.
    json data = {{"snap", on}, {"applied", report.lines}};
    if (report.failed.empty()) return CommandResult::success(data);
    data["failed"] = report.failed;
    return CommandResult::failure(ReplyCode::failed, data);
}

// An empty result means that this is no snap switch, which is different from false, meaning off.
// `perf snap` without on or off is therefore left to the general perf command.
std::optional<bool> snapWord(const Words& w) {
    if (word(w, 0) != "snap" || (word(w, 1) != "on" && word(w, 1) != "off")) return std::nullopt;
    return word(w, 1) == "on";
}

CommandResult perf(const Words& w, DeskControl&) {
    // The condition tests whether there is a value, not what it is, so `snap off` enters this
    // branch as well. This path applies the settings before it returns; queueSnap is the one that
    // doesn't wait.
    if (auto on = snapWord(w)) return snapAnswer(*on, Snap::apply(*on));
    auto reply = PerfCommand(AppConfig::shared()).run(w);
    return CommandResult{reply.ok, reply.code, reply.data};
}

// The entry keeps views of the name and the usage line, not copies, so both must be string
// literals or live as long as the table.
Entry tableVerb(std::string_view name, std::string_view line, Handler handler) { return {name, line, std::move(handler), false}; }
// A verb the unknown-verb reply names: the first ones a newcomer needs.
Entry namedVerb(std::string_view name, std::string_view line, Handler handler) { return {name, line, std::move(handler), true}; }

}  // namespace

// The table is built on the first call and is const from then on. The language makes that first
// call safe from several threads, which matters because answerFromWords may be used off the main
// thread.
const std::vector<Entry>& entries() {
    // Order counts twice: the first matching verb wins, and the unknown-verb reply names its verbs
    // in this order. `centre` and `center` are two rows with one handler, whose usage refusals
    // show the `centre` line.
    static const std::vector<Entry> table{
        namedVerb("status", "status", [](const Words&, DeskControl& wm) { return CommandResult::success(wm.cliStatus()); }),
        tableVerb("sessions", "sessions", [](const Words&, DeskControl& wm) { return wm.cliSessions(); }),
        tableVerb("remote", "remote hosts [add NAME|remove NAME] | on | off | status",
                  [](const Words& w, DeskControl&) { return RemoteCommands::remote(w); }),
        tableVerb("sorlet", "sorlet status|unlock NAME\u2026", [](const Words& w, DeskControl&) { return RemoteCommands::sorlet(w); }),
        namedVerb("windows", "windows", windows),
        namedVerb("layout", "layout", [](const Words&, DeskControl& wm) { return CommandResult::success(wm.cliLayout()); }),
        namedVerb("workspace", "workspace 1-9", workspace),
        namedVerb("focus", "focus next|prev", focus),
        tableVerb("centre", "centre <window-id|app> [on|off]", centre),
        tableVerb("center", "center <window-id|app> [on|off]", centre),
        tableVerb("shape", "shape \u2026", [](const Words& w, DeskControl& wm) { return wm.cliShape(w); }),
        tableVerb("arrange", "arrange \u2026", [](const Words& w, DeskControl& wm) { return wm.cliArrange(w); }),
        tableVerb("undo", "undo", [](const Words&, DeskControl& wm) { return wm.cliUndo(); }),
        tableVerb("feedback-review", "feedback-review \u2026", [](const Words& w, DeskControl& wm) { return wm.cliFeedbackReview(w); }),
        tableVerb("swap", "swap <window-id|app> <window-id|app>", swap),
        tableVerb("ax", "ax rearm", ax),
        tableVerb("setup", "setup [open|close|toggle]", [](const Words& w, DeskControl& wm) { return wm.cliSetup(w); }),
        tableVerb("messages", "messages open|close|toggle|status|threads|privacy \u2026|search \u2026|show ID|card URL [render PATH]",
                  [](const Words& w, DeskControl& wm) { return wm.cliMessages(w); }),
        tableVerb("plain", "plain on|off|toggle|status", [](const Words& w, DeskControl& wm) { return wm.cliPlain(w); }),
        tableVerb("cassette", "cassette on|off|toggle|status", [](const Words& w, DeskControl& wm) { return wm.cliCassette(w); }),
        tableVerb("thought", "thought \u2026", [](const Words& w, DeskControl& wm) { return wm.cliThought(w); }),
        tableVerb("ring", "ring list | open [NAME] | close | trace NAME x,y\u2026 | render PATH \u2026",
                  [](const Words& w, DeskControl& wm) { return wm.cliRing(w); }),
        namedVerb("theme", "theme NAME|next | family NAME | palette NAME | list", [](const Words& w, DeskControl& wm) { return wm.cliTheme(w); }),
        namedVerb("profile", "profile list|save NAME|load NAME", [](const Words& w, DeskControl& wm) { return wm.cliProfile(w); }),
        namedVerb("panel", "panel \u2026", [](const Words& w, DeskControl& wm) { return wm.cliPanel(w); }),
        namedVerb("show", "show \u2026", [](const Words& w, DeskControl& wm) { return wm.cliShow(w); }),
        namedVerb("ai", "ai [refresh]", [](const Words& w, DeskControl& wm) { return wm.cliAI(w); }),
        tableVerb("minimums", "minimums [list|clear <bundle-id>|clear-all]", [](const Words& w, DeskControl& wm) { return wm.cliMinimums(w); }),
        namedVerb("doctor", "doctor", [](const Words&, DeskControl& wm) { return wm.cliDoctor(); }),
        tableVerb("skin", "skin voice LEVEL | meter [on|off] | golden DIR", [](const Words& w, DeskControl& wm) { return wm.cliSkin(w); }),
        tableVerb("volume", "volume status|on|off|up|down|mute|0-100|restart",
                  [](const Words& w, DeskControl&) { return VolumeCommand::run(w, SoftVolume::shared()); }),
        tableVerb("gestures", "gestures probe [SECONDS] | stop | status", [](const Words& w, DeskControl& wm) { return wm.cliGestures(w); }),
        tableVerb("do", "do --list | ACTION", doVerb),
        tableVerb("powerup", "powerup", [](const Words&, DeskControl& wm) { return wm.cliPowerUp(); }),
        tableVerb("ask", "ask --open | --listen | --wake [on|off] | [--spoken] QUESTION\u2026",
                  [](const Words& w, DeskControl& wm) { return wm.cliAsk(w); }),
        tableVerb("agent", "agent \u2026", [](const Words& w, DeskControl&) { return AgentStates::command(w); }),
        tableVerb("cloudflare", "cloudflare [open|close|refresh|status]", [](const Words& w, DeskControl& wm) { return wm.cliCloudflare(w); }),
        tableVerb("tv", "tv [play [LINK\u2026]|toggle|next|pause|mute|status]", [](const Words& w, DeskControl& wm) { return ServiceVerbs::tv(w, wm); }),
        tableVerb("tollo", "tollo [open|close|refresh|status|view TARGET]", [](const Words& w, DeskControl& wm) { return wm.cliTollo(w); }),
        tableVerb("perf", "perf motion [LEVEL] | snap on|off | fps \u2026 | beat \u2026 | solo \u2026 | steppers \u2026 | [still] on|off|status", perf),
        tableVerb("comms", "comms \u2026", [](const Words& w, DeskControl& wm) { return wm.cliComms(w); }),
        tableVerb("find", "find \u2026", [](const Words& w, DeskControl& wm) { return wm.cliFind(w); }),
        tableVerb("term", "term \u2026", [](const Words& w, DeskControl& wm) { return wm.cliTerm(w); }),
        tableVerb("contrast", "contrast [all]", contrast),
        namedVerb("files", "files new DIR KIND [--name N]", [](const Words& w, DeskControl& wm) { return wm.cliFiles(w); }),
    };
    return table;
}

// The view returned points at the literal in the table, so it stays valid after the call.
std::string_view usage(std::string_view name) {
    for (const auto& e : entries())
        if (e.verb == name) return e.usage;
    return {};
}

namespace {

// Names only the entries marked as named, in table order, so the text begins "unknown 'x' — status
// windows layout" and a new named verb appears in it without a change here.
CommandResult unknownVerb(const std::string& cmd) {
    std::string text = "unknown '" + cmd + "' \u2014";
    for (const auto& e : entries())
        if (e.named) text += " " + std::string(e.verb);
    return CommandResult::refusal(ReplyCode::usage, text);
}

}  // namespace

// False leaves the request to the caller's other paths, and `answer` is then not called. The verb
// is tested first, so the words "snap on" after another verb don't count.
bool queueSnap(const std::string& cmd, const std::vector<std::string>& args, std::function<void(CommandResult)> answer) {
    const auto on = cmd == "perf" ? snapWord(args) : std::nullopt;
    if (!on) return false;
    // The callback holds its own copy of the switch and takes over `answer`, because it can run
    // after this function has returned and its locals are gone.
    Snap::queue(*on, [on = *on, answer = std::move(answer)](Snap::Report report) { answer(snapAnswer(on, report)); });
    return true;
}

// The job captures a copy of the words, so it may outlive the request. `sorlet status` without a
// name gives no job and goes through dispatch.
std::function<CommandResult()> toolWork(const std::string& cmd, const std::vector<std::string>& args) {
    // The keychain tool's status query waits up to its time-out for the tool's answer.
    if (cmd == "sorlet" && word(args, 0) == "status" && args.size() >= 2)
        return [args] { return RemoteCommands::sorlet(args); };
    return {};
}

// The comparison is exact, so "Status" is unknown. The handler runs on the calling thread, and its
// result is returned as it is.
CommandResult dispatch(const std::string& cmd, const std::vector<std::string>& args, DeskControl& wm) {
    for (const auto& e : entries())
        if (e.verb == cmd) return e.handler(args, wm);
    return unknownVerb(cmd);
}

std::optional<CommandResult> answerFromWords(const std::string& cmd, const std::vector<std::string>& args) {
    const auto& table = entries();
    // Gives the same text as dispatch would for an unknown verb, without needing the desk.
    if (std::none_of(table.begin(), table.end(), [&](const Entry& e) { return e.verb == cmd; })) return unknownVerb(cmd);
    // Must stay the same test as in the `ax` handler, or the two paths would disagree. An empty
    // result below means only that the words don't settle it; the handler may still refuse them.
    if (cmd == "ax" && word(args, 0) != "rearm") return axUsage();
    return std::nullopt;
}

}  // namespace vorn::CommandTable
