#include "Vorn/control/CommandTable.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include <nlohmann/json.hpp>

#include "Vorn/bridge/AgentStates.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/control/DeskVerbs.h"
#include "Vorn/control/RemoteCommands.h"
#include "Vorn/control/ServiceVerbs.h"
#include "Vorn/control/VolumeCommand.h"
#include "Vorn/desk/SnapSwitch.h"
#include "Vorn/instruments/SoftVolume.h"
#include "Vorn/theme/PerfCommand.h"
#include "Vorn/control/ThoughtVerb.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/ContrastReport.h"
#include "VornCore/control/DoVerb.h"

namespace vorn::CommandTable {

namespace {

using json = nlohmann::json;
using Words = std::vector<std::string>;
using Handler = std::function<CommandResult(const Words&, DeskControl&)>;

const std::string& word(const Words& w, size_t i) {
    static const std::string none;
    return i < w.size() ? w[i] : none;
}

// A whole decimal number: an optional sign and digits only.
std::optional<long long> wholeNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (start == s.size()) return std::nullopt;
    if (!std::all_of(s.begin() + long(start), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    long long v = 0;
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The contrast audit of the current palette, or of every built-in one ("all"); findings fail with code 3.
CommandResult contrast(const Words& w, DeskControl&) {
    auto report = ContrastAudit::cli(w, Theme::palette(), Palette::all());
    return report.ok ? CommandResult::success(report.data) : CommandResult::failure(report.code, report.data);
}

CommandResult windows(const Words&, DeskControl& wm) {
    Observability seen = wm.observability();
    json rows = wm.cliWindows();
    if (seen.observable) return CommandResult::success(rows);
    return CommandResult::failure(ReplyCode::unobservable,
                                  {{"verdict", "UNVERIFIABLE"},
                                   {"reason", seen.locked ? "screen locked" : "main display asleep"},
                                   {"last_known", rows.is_array() ? rows.size() : 0},
                                   {"falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked  # Yes \u2192 locked"}});
}

CommandResult workspace(const Words& w, DeskControl& wm) {
    auto n = wholeNumber(word(w, 0));
    if (!n || *n < 1 || *n > 9) return CommandResult::refusal(ReplyCode::usage, "usage: workspace 1-9");
    wm.switchWorkspace(int(*n) - 1);
    return CommandResult::success("workspace " + std::to_string(*n));
}

CommandResult focus(const Words& w, DeskControl& wm) {
    const std::string& which = word(w, 0);
    if (which != "next" && which != "prev") return CommandResult::refusal(ReplyCode::usage, "usage: focus next|prev");
    wm.focus(which == "next" ? 1 : -1);
    return CommandResult::success(which);
}

CommandResult centre(const Words& w, DeskControl& wm) {
    std::optional<uint32_t> id;
    if (!w.empty()) id = wm.resolveWindow(w[0]);
    if (!id)
        return CommandResult::refusal(ReplyCode::notFound,
                                      "usage: centre <window-id|app> [on|off] \u2014 no such window");
    std::optional<bool> on;
    if (word(w, 1) == "on") on = true;
    else if (word(w, 1) == "off") on = false;
    if (!wm.setCentre(*id, on)) return CommandResult::refusal(ReplyCode::notFound, "centre needs the master-centre layout");
    return CommandResult::success({{"window_id", *id}, {"centre", wm.isCentre(*id)}});
}

CommandResult swap(const Words& w, DeskControl& wm) {
    const char* usage = "usage: swap <window-id|app> <window-id|app>";
    if (w.size() != 2) return CommandResult::refusal(ReplyCode::notFound, usage);
    auto a = wm.resolveWindow(w[0]);
    auto b = wm.resolveWindow(w[1]);
    if (!a || !b) return CommandResult::refusal(ReplyCode::notFound, usage);
    if (!wm.swapWindows(*a, *b))
        return CommandResult::refusal(ReplyCode::notFound, "both windows must be tiled on the same display");
    return CommandResult::success({{"a", *a}, {"b", *b}});
}

CommandResult axUsage() { return CommandResult::refusal(ReplyCode::usage, "usage: ax rearm"); }

CommandResult unknownVerb(const std::string& cmd) {
    return CommandResult::refusal(
        ReplyCode::usage,
        "unknown '" + cmd + "' \u2014 status windows layout workspace focus theme profile panel show ai doctor files");
}

CommandResult ax(const Words& w, DeskControl& wm) {
    if (word(w, 0) != "rearm") return axUsage();
    wm.rearmObservers("cli");
    return CommandResult::success("re-armed \u2014 see `ax: observers re-armed` in vorn.log");
}

CommandResult doVerb(const Words& w, DeskControl& wm) {
    auto actions = Hotkeys::rawCases(Hotkeys::Action{});
    if (w.empty() || w[0] == "--list") {
        json list = json::array();
        for (auto a : actions) {
            std::string name(Hotkeys::caseName(a));
            if (DoVerb::excluded().count(name)) continue;
            list.push_back({{"action", name}, {"does", std::string(Hotkeys::desc(a))}, {"binding", wm.bindingText(a)}});
        }
        json excluded = json::array();
        for (const auto& e : DoVerb::excluded()) excluded.push_back(e);
        return CommandResult::success({{"actions", list}, {"excluded", excluded}});
    }
    std::vector<std::string> names;
    for (auto a : actions) names.emplace_back(Hotkeys::caseName(a));
    auto resolved = DoVerb::resolve(w[0], names);
    if (resolved.kind == DoVerb::Resolution::Kind::refused)
        return CommandResult::refusal(ReplyCode::usage, DoVerb::refusalText(resolved));
    auto action = Hotkeys::actionNamed(resolved.name);
    if (!action || !wm.canPerform(*action)) return CommandResult::refusal(ReplyCode::noManager, "dispatch unavailable");
    wm.performAction(*action);
    return CommandResult::success({{"ran", resolved.name}, {"does", std::string(Hotkeys::desc(*action))}});
}

// `perf snap on|off`: the switch and how each setting went; code 1 with "failed" when the tool left
// any setting unchanged.
CommandResult snapAnswer(bool on, const Snap::Report& report) {
    json data = {{"snap", on}, {"applied", report.lines}};
    if (report.failed.empty()) return CommandResult::success(data);
    data["failed"] = report.failed;
    return CommandResult::failure(ReplyCode::failed, data);
}

std::optional<bool> snapWord(const Words& w) {
    if (word(w, 0) != "snap" || (word(w, 1) != "on" && word(w, 1) != "off")) return std::nullopt;
    return word(w, 1) == "on";
}

CommandResult perf(const Words& w, DeskControl&) {
    if (auto on = snapWord(w)) return snapAnswer(*on, Snap::apply(*on));
    auto reply = PerfCommand(AppConfig::shared()).run(w);
    return CommandResult{reply.ok, reply.code, reply.data};
}

struct Entry {
    std::string_view verb;
    Handler handler;  // empty: not in the program yet
};

const std::vector<Entry>& table() {
    static const std::vector<Entry> entries{
        {"status", [](const Words&, DeskControl& wm) { return CommandResult::success(wm.cliStatus()); }},
        {"sessions", {}},
        {"remote", [](const Words& w, DeskControl&) { return RemoteCommands::remote(w); }},
        {"sorlet", [](const Words& w, DeskControl&) { return RemoteCommands::sorlet(w); }},
        {"windows", windows},
        {"layout", [](const Words&, DeskControl& wm) { return CommandResult::success(wm.cliLayout()); }},
        {"workspace", workspace},
        {"focus", focus},
        {"centre", centre},
        {"center", centre},
        {"shape", {}},
        {"arrange", {}},
        {"undo", {}},
        {"feedback-review", {}},
        {"swap", swap},
        {"ax", ax},
        {"setup", {}},
        {"messages", {}},
        {"plain", {}},
        {"cassette", {}},
        {"thought", thoughtVerb},
        {"ring", {}},
        {"theme", {}},
        {"profile", {}},
        {"panel", {}},
        {"show", {}},
        {"ai", [](const Words& w, DeskControl& wm) { return wm.cliAI(w); }},
        {"minimums", [](const Words& w, DeskControl& wm) { return wm.cliMinimums(w); }},
        {"doctor", [](const Words&, DeskControl& wm) { return wm.cliDoctor(); }},
        {"skin", {}},
        {"volume", [](const Words& w, DeskControl&) { return VolumeCommand::run(w, SoftVolume::shared()); }},
        {"gestures", {}},
        {"do", doVerb},
        {"powerup", {}},
        {"ask", {}},
        {"agent", [](const Words& w, DeskControl&) { return AgentStates::command(w); }},
        {"cloudflare", [](const Words& w, DeskControl& wm) { return wm.cliCloudflare(w); }},
        {"tv", [](const Words& w, DeskControl& wm) { return ServiceVerbs::tv(w, wm); }},
        {"tollo", [](const Words& w, DeskControl& wm) { return wm.cliTollo(w); }},
        {"perf", perf},
        {"comms", [](const Words& w, DeskControl& wm) { return wm.cliComms(w); }},
        {"find", [](const Words& w, DeskControl& wm) { return wm.cliFind(w); }},
        {"term", [](const Words& w, DeskControl& wm) { return wm.cliTerm(w); }},
        {"contrast", contrast},
        {"files", {}},
    };
    return entries;
}

}  // namespace

const std::vector<std::string_view>& verbs() {
    static const std::vector<std::string_view> out = [] {
        std::vector<std::string_view> v;
        for (const auto& e : table()) v.push_back(e.verb);
        return v;
    }();
    return out;
}

bool isPlaceholder(std::string_view verb) {
    for (const auto& e : table())
        if (e.verb == verb) return !e.handler && !DeskVerbs::find(verb);
    return false;
}

bool queueSnap(const std::string& cmd, const std::vector<std::string>& args, std::function<void(CommandResult)> answer) {
    const auto on = cmd == "perf" ? snapWord(args) : std::nullopt;
    if (!on) return false;
    Snap::queue(*on, [on = *on, answer = std::move(answer)](Snap::Report report) { answer(snapAnswer(on, report)); });
    return true;
}

std::function<CommandResult()> toolWork(const std::string& cmd, const std::vector<std::string>& args) {
    // The keychain tool's status query waits up to its time-out for the tool's answer.
    if (cmd == "sorlet" && word(args, 0) == "status" && args.size() >= 2)
        return [args] { return RemoteCommands::sorlet(args); };
    return {};
}

CommandResult dispatch(const std::string& cmd, const std::vector<std::string>& args, DeskControl& wm) {
    for (const auto& e : table()) {
        if (e.verb != cmd) continue;
        // The desk's reports, arrange, looks, panels and media verbs have their own table.
        if (const DeskVerbs::Handler* desk = e.handler ? nullptr : DeskVerbs::find(e.verb); desk && wm.offers(e.verb))
            return DeskVerbs::run(*desk, args, wm);
        if (!e.handler || !wm.offers(e.verb)) return CommandResult::refusal(ReplyCode::notRun, cmd + ": not available yet");
        return e.handler(args, wm);
    }
    return unknownVerb(cmd);
}

std::optional<CommandResult> answerFromWords(const std::string& cmd, const std::vector<std::string>& args) {
    const auto& entries = table();
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.verb == cmd; }))
        return unknownVerb(cmd);
    if (cmd == "ax" && word(args, 0) != "rearm") return axUsage();
    return std::nullopt;
}

}  // namespace vorn::CommandTable

namespace vorn {

CommandResult DeskControl::cliComms(const std::vector<std::string>&) {
    return CommandResult::refusal(ReplyCode::notRun, "comms: not available yet");
}

CommandResult DeskControl::cliTerm(const std::vector<std::string>&) {
    return CommandResult::refusal(ReplyCode::notRun, "term: not available yet");
}

}  // namespace vorn
