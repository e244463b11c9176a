/*
 * Answers one agent-support verb by inspecting a single symlink and, for the verbs that change
 * things, making or removing it. runAgents checks the words, builds a Link from HOME and the
 * running executable, and prints either a status object or what verbAnswer returns. verbAnswer
 * classifies the path once through stateOf, and that word decides whether makeLink runs, the link
 * is removed, or the row only reports a skip. A path classed as foreign is neither written nor
 * removed by any branch.
 */
#include "Vorn/helper/AgentsVerb.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace vorn::helper {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kAppsNote =
    "not connected: this build has no MCP server to give them; agents reach the desk through the vorn command";

// Where the link goes and what it points at.
struct Link {
    fs::path path;    // ~/.local/bin/vorn
    fs::path helper;  // this program
};

// "linked" (to this helper), "stale" (a link to nothing), "missing", or "foreign" (anything else,
// never touched).
std::string stateOf(const Link& link) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still gets past this
    // test and can be told apart from an empty path by the exists call below, which follows it.
    const auto status = fs::symlink_status(link.path, error);
    if (error || status.type() == fs::file_type::not_found) return "missing";
    if (status.type() != fs::file_type::symlink) return "foreign";
    if (!fs::exists(link.path, error)) return "stale";
    // Compares the files, not the path text, so a link that reaches this helper by another route
    // still counts as linked.
    return fs::equivalent(link.path, link.helper, error) && !error ? "linked" : "foreign";
}

bool onPath(const fs::path& folder) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    // `<=` with the step past the colon visits the last entry too: for "/a:/b" `at` is 0, then 3,
    // then 6, which ends the loop.
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find(':', at);
        if (end == std::string::npos) end = rest.size();
        if (fs::path(rest.substr(at, end - at)) == folder) return true;
        at = end + 1;
    }
    return false;
}

// A braced list of pairs whose first items are strings becomes a JSON object, not an array.
json linkRow(bool ok, const std::string& message) { return {{"ok", ok}, {"message", message}}; }

// Makes the link (replacing a stale one); the row saying what came of it.
json makeLink(const Link& link, const std::string& state) {
    std::error_code error;
    fs::create_directories(link.path.parent_path(), error);
    // create_symlink fails when the name exists, so the dead link has to go first. Each call
    // overwrites `error`, so only the last one decides; an earlier failure shows up there because
    // the link then cannot be made.
    if (state == "stale") fs::remove(link.path, error);
    fs::create_symlink(link.helper, link.path, error);
    if (error) return linkRow(false, "cannot link " + link.path.string() + ": " + error.message());
    std::string said = "linked " + link.path.string() + " to " + link.helper.string();
    if (!onPath(link.path.parent_path())) said += " (" + link.path.parent_path().string() + " is not on PATH)";
    return linkRow(true, said);
}

json verbAnswer(const std::string& verb, const Link& link) {
    const std::string state = stateOf(link);
    const std::string foreign = "skipped \u2014 " + link.path.string() + " is another program's";
    json cli;
    if (verb == "install") {
        if (state == "linked") cli = linkRow(true, "already linked: " + link.path.string());
        else if (state == "foreign") cli = linkRow(false, link.path.string() + " is another program's: left alone");
        else cli = makeLink(link, state);
    } else if (verb == "repair") {
        // Repair restores only a link that is there but dead. A missing one stays missing, so
        // repair does not undo an uninstall, and skips count as ok.
        if (state == "stale") cli = makeLink(link, state);
        else if (state == "foreign") cli = linkRow(true, foreign);
        else cli = linkRow(true, state == "linked" ? "skipped \u2014 linked" : "skipped \u2014 not linked");
    } else {  // uninstall
        std::error_code error;
        if (state == "linked" || state == "stale") {
            fs::remove(link.path, error);
            cli = error ? linkRow(false, "cannot remove " + link.path.string() + ": " + error.message())
                        : linkRow(true, "removed " + link.path.string());
        } else {
            cli = linkRow(true, state == "foreign" ? foreign : "skipped \u2014 not linked");
        }
    }
    json results = json::array();
    // No "ok": shown to the user, never counted as a failure of what was asked.
    if (verb == "install") results.push_back({{"id", "agent-apps"}, {"name", "agent apps"}, {"message", kAppsNote}});
    return {{"results", results}, {"cli_link", cli}};
}

}  // namespace

int runAgents(const std::vector<std::string>& words) {
    const bool known = words.size() == 2 && words[1] == "--json" &&
                       (words[0] == "status" || words[0] == "repair" || words[0] == "install" || words[0] == "uninstall");
    if (!known) {
        std::cerr << "usage: vorn agents status|repair|install|uninstall --json\n";
        return 1;
    }
    const char* home = std::getenv("HOME");
    std::error_code error;
    // Resolves to the real executable even when started through the link, so a new link never
    // points at itself.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!home || !*home || error) {
        // Counts as answered: the caller gets exit code 0 and must look for the "error" key.
        std::cout << json{{"error", !home || !*home ? "HOME is not set" : "cannot find this program"}}.dump() << "\n";
        return 0;
    }
    const Link link{fs::path(home) / ".local/bin/vorn", self};
    json answer;
    if (words[0] == "status") {
        answer = {{"clients", json::array()},
                  {"cli_link", {{"path", link.path.string()}, {"state", stateOf(link)}}},
                  {"helper", self.string()},
                  {"apps", kAppsNote}};
    } else {
        answer = verbAnswer(words[0], link);
    }
    std::cout << answer.dump() << "\n";
    return 0;
}

}  // namespace vorn::helper
