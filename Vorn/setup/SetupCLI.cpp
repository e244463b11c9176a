#include "Vorn/setup/SetupCLI.h"

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/setup/SetupService.h"
#include "VornCore/messages/MessagesSetup.h"

namespace vorn::SetupCLI {

namespace {

using json = nlohmann::json;

constexpr char kU1[] = "usage: vorn setup [open|close] | setup messages status|service <cmd>|run <step>";
constexpr char kU2[] = "usage: vorn setup messages service <command line>";
constexpr char kU3[] = "usage: vorn setup messages run cookies|pairing|bridge (after a service is found or set)";
constexpr char kU4[] = "usage: vorn setup messages status|service <cmd>|signin|run <step>";

// The user defaults belong to the main thread: read and written there, given as long as the socket
// gives the main thread to start any command. Nothing when the main thread did not start the read in
// that time: the caller answers busy then, never a state it did not read.
std::optional<std::optional<std::string>> lookUpService() {
    auto found = RunLoop::main().postAndWait(std::function<std::optional<std::string>()>(SetupService::service), mainWait, mainWait);
    if (!found) return std::nullopt;
    return *found;
}

json rowObject(const MessagesSetup::Row& row) {
    json out = {{"id", row.id}, {"state", std::string(MessagesSetup::rawValue(row.state))}};
    switch (row.action.kind) {
    case MessagesSetup::Row::Action::Kind::install: out["install"] = true; break;
    case MessagesSetup::Row::Action::Kind::signIn: out["signin"] = true; break;
    case MessagesSetup::Row::Action::Kind::run: out["run"] = row.action.step; break;
    case MessagesSetup::Row::Action::Kind::none: break;
    }
    if (row.fix) out["fix"] = *row.fix;
    return out;
}

json rowsArray(bool installed, const std::optional<MessagesSetup::Status>& status) {
    json rows = json::array();
    for (const auto& r : MessagesSetup::rows(installed, status, SetupService::profileReady())) rows.push_back(rowObject(r));
    return rows;
}

CommandResult status() {
    auto lookedUp = lookUpService();
    if (!lookedUp) return CommandResult::busy("setup messages status");
    const auto& service = *lookedUp;
    if (!service) {
        json out = {{"schema", 1}, {"ready", false}, {"state", "needs_install"}, {"rows", rowsArray(false, std::nullopt)}};
        return CommandResult::failure(127, out);
    }
    auto ran = SetupService::callOff(*service, {"status", "--json"}, 15, nullptr);
    auto decoded = MessagesSetup::status(ran.output);
    const bool ready = decoded && decoded->ready();
    json out = {{"schema", 1}, {"service", *service}, {"ready", ready}};
    out["state"] = decoded ? decoded->state : (ran.status == 127 ? "needs_install" : "unreadable");
    out["rows"] = rowsArray(ran.status != 127, decoded);
    if (decoded && !decoded->quiet())
        out["warning"] = "bridge mode " + decoded->mode.value_or("unknown") + ", not quiet \u2014 never marked ready";
    if (decoded && decoded->provider) out["provider"] = *decoded->provider;
    return ready ? CommandResult::success(out) : CommandResult::failure(5, out);
}

CommandResult storeService(const std::vector<std::string>& args) {
    if (args.size() < 3) return CommandResult::refusal(2, kU2);
    std::string line;
    for (size_t i = 2; i < args.size(); ++i) line += (line.empty() ? "" : " ") + args[i];
    auto stored = RunLoop::main().postAndWait([line] { UserDefaults::standard().setString("messages.setupService", line); },
                                              mainWait, mainWait);
    if (!stored) return CommandResult::busy("setup messages service");
    return CommandResult::success({{"service", line}, {"next", "vorn setup messages status"}});
}

CommandResult signIn() {
    // Said before anything is posted: the answer never claims a browser that was not started.
    if (auto blocked = SetupService::signInBlocked()) return CommandResult::refusal(ReplyCode::notRun, *blocked);
    RunLoop::main().post([] { (void)SetupService::openSignIn(); });
    return CommandResult::success({{"opened", "Chrome \u00b7 profile " + std::string(MessagesSetup::chromeProfile)},
                                   {"profile_ready", SetupService::profileReady()},
                                   {"next", "sign in there, close the window, then: vorn setup messages run cookies"}});
}

json eventObject(const MessagesSetup::PairEvent& e) {
    if (e.kind == MessagesSetup::PairEvent::Kind::shape) return {{"shape", e.shape}, {"expires_in", e.expiresIn}};
    return {{"paired", e.paired}, {"detail", e.detail.value_or("")}};
}

CommandResult runStep(const std::string& step) {
    if (step == "cookies" && !SetupService::profileReady())
        return CommandResult::refusal(
            4, "the bridge's Chrome profile \"" + std::string(MessagesSetup::chromeProfile) +
                   "\" isn't signed in yet: vorn setup messages signin");
    auto lookedUp = lookUpService();
    if (!lookedUp) return CommandResult::busy("setup messages run " + step);
    const auto& service = *lookedUp;
    const auto& verbs = MessagesSetup::verbs();
    auto verb = verbs.find(step);
    if (!service || verb == verbs.end()) return CommandResult::refusal(2, kU3);
    json events = json::array();
    bool paired = false;
    auto ran = SetupService::callOff(*service, verb->second, step == "pairing" ? 75 : 60, [&](const std::string& line) {
        if (auto e = MessagesSetup::pairEvent(line)) {
            paired = paired || (e->kind == MessagesSetup::PairEvent::Kind::done && e->paired);
            events.push_back(eventObject(*e));
        }
    });
    if (step != "pairing") {
        auto answer = MessagesSetup::stepOK(ran.output);
        if (!answer)
            return CommandResult::refusal(ran.status != 0 ? ran.status : 4,
                                          "no answer from the service (exit " + std::to_string(ran.status) + ")");
        json out = {{"step", step}, {"ok", answer->ok}, {"detail", answer->detail.value_or("")}};
        return answer->ok ? CommandResult::success(out) : CommandResult::failure(4, out);
    }
    json out = {{"step", "pairing"}, {"events", events}, {"exit", ran.status}};
    if (events.empty())
        if (auto answer = MessagesSetup::stepOK(ran.output)) out["detail"] = answer->detail.value_or("");
    return paired ? CommandResult::success(out) : CommandResult::failure(4, out);
}

}  // namespace

CommandResult run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "messages") return CommandResult::refusal(2, kU1);
    const std::string sub = args.size() > 1 ? args[1] : "status";
    if (sub == "status") return status();
    if (sub == "service") return storeService(args);
    if (sub == "signin") return signIn();
    if (sub == "run") return args.size() > 2 ? runStep(args[2]) : CommandResult::refusal(2, kU3);
    return CommandResult::refusal(2, kU4);
}

}  // namespace vorn::SetupCLI
