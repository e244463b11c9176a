/*
 * Turns command words into changes of the remote server, the stored host names and the armed state
 * of named items, and reports on each. The host list and the serve setting live in the user
 * defaults, and the list is read afresh whenever it is needed, so no copy is kept between calls.
 * Turning the server on or off writes the setting first and then acts on the shared server. An
 * unlock is only requested here: the reply goes out without the outcome, which reaches the log
 * through a callback.
 */
#include "Vorn/control/RemoteCommands.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/agents/RemoteServer.h"
#include "Vorn/agents/SorletGate.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/RemoteLobbyRules.h"
#include "VornCore/agents/RemoteViewer.h"

namespace vorn::RemoteCommands {

using nlohmann::json;

namespace {

std::vector<std::string> storedHosts() {
    return UserDefaults::standard().stringArray("remote.hosts").value_or(std::vector<std::string>{});
}

// Only the ASCII capitals move, so the locale has no say and the bytes of other characters stay as
// they are. The text is taken by value and changed in place.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

json hostsObject() { return {{"hosts", storedHosts()}, {"port", RemoteViewer::port}}; }

CommandResult hosts(const std::vector<std::string>& w) {
    const char* usage = "usage: vorn remote hosts [add <name> | remove <name>]";
    // Word 0 is `hosts` itself, so a count of one means a plain listing and an edit needs exactly
    // three.
    if (w.size() == 1) return CommandResult::success(hostsObject());
    if (w.size() != 3 || (w[1] != "add" && w[1] != "remove")) return CommandResult::refusal(ReplyCode::usage, usage);
    // Lowering before the search and the store makes `Mini` and `mini` the same entry, for adding
    // and for removing.
    std::string name = lowered(w[2]);
    auto list = storedHosts();
    if (w[1] == "add") {
        // The same rule the lobby polls by: a name that could read as an ssh option never gets stored.
        if (!RemoteLobbyRules::isHostName(name))
            return CommandResult::refusal(ReplyCode::usage, "a MagicDNS name: letters, digits, - and .");
        // Adding a name that is already stored leaves the list as it was, and the reply is still a
        // success.
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    } else {
        // Removal skips the name rule, since it stores nothing new. An absent name removes nothing
        // and is not an error.
        list.erase(std::remove(list.begin(), list.end(), name), list.end());
    }
    UserDefaults::standard().setStringArray("remote.hosts", list);
    return CommandResult::success(hostsObject());
}

}  // namespace

CommandResult remote(const std::vector<std::string>& w) {
    if (!w.empty() && w[0] == "hosts") return hosts(w);
    const std::string word = w.empty() ? "status" : w[0];
    auto& server = RemoteServer::shared();
    if (word == "on") {
        UserDefaults::standard().setBool("remote.serve", true);
        auto started = server.start();
        return started.ok ? CommandResult::success(started.message) : CommandResult::failure(ReplyCode::failed, started.message);
    }
    if (word == "off") {
        UserDefaults::standard().setBool("remote.serve", false);
        server.stop();
        return CommandResult::success("stopped — and stays off across launches (`vorn remote serve on` to resume)");
    }
    // The address is asked for only while the server runs. A missing address or owner becomes an
    // empty string, so the keys hold text in either case.
    return CommandResult::success({{"serving", server.running()},
                                   {"ip", server.running() ? server.ip().value_or("") : ""},
                                   {"port", RemoteViewer::port},
                                   {"owner", server.owner().value_or("")},
                                   {"default", RemoteServer::servesByDefault()},
                                   {"hosts", storedHosts()}});
}

CommandResult sorlet(const std::vector<std::string>& w) {
    if (w.size() < 2 || (w[0] != "status" && w[0] != "unlock"))
        return CommandResult::refusal(ReplyCode::usage, "usage: vorn sorlet status|unlock <NAME…>");
    std::vector<std::string> names(w.begin() + 1, w.end());
    if (w[0] == "status") {
        bool armed = SorletGate::armed(names);
        json data = {{"armed", armed}, {"names", names}};
        // The same data goes out both ways; answering as a failure when not armed lets a caller
        // test the result without reading the JSON.
        return armed ? CommandResult::success(data) : CommandResult::failure(ReplyCode::failed, data);
    }
    // The callback captures nothing from this call, so it can run after the call has returned.
    SorletGate::arm(names, [](bool ok, std::string message) {
        Log::info("cli sorlet unlock: " + std::string(ok ? "ok" : "failed") + " — " + message);
    });
    return CommandResult::success(
        {{"requested", names}, {"status", "Touch ID requested — result in vorn.log and `vorn sorlet status`"}});
}

}  // namespace vorn::RemoteCommands
