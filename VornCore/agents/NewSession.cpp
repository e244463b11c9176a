/*
 * Covers what it takes to look for a kind of session, offer it and start it. The text from probe
 * is meant for a shell, whose output goes through found to become the set of names that offered
 * filters by. For the chosen kind, plan then picks a lane or a terminal command. Nothing here runs
 * a command or keeps state between calls.
 */
#include "VornCore/agents/NewSession.h"

#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::NewSessions {

namespace {
std::string_view lastComponent(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string title(NewSession kind) { return UnicodeText::upper(rawValue(kind)); }

std::optional<std::string_view> binary(NewSession kind) {
    if (kind == NewSession::shell) return std::nullopt;
    return rawValue(kind);
}

bool hasLane(NewSession kind) {
    return kind == NewSession::grok || kind == NewSession::codex || kind == NewSession::drane;
}

std::string probe() {
    std::string out = "command -v";
    for (NewSession k : allCases<NewSession>())
        if (auto b = binary(k)) out += " " + std::string(*b);
    return out;
}

std::set<std::string> found(std::string_view output) {
    std::set<std::string> out;
    for (std::string_view line : UnicodeText::split(output, '\n', false)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // command -v can also print a bare name or an alias definition. Only absolute paths count,
        // so "/opt/homebrew/bin/codex" gives "codex".
        if (!line.empty() && line.front() == '/') out.emplace(lastComponent(line));
    }
    return out;
}

std::vector<NewSession> offered(const std::set<std::string>& foundNames) {
    std::vector<NewSession> out;
    for (NewSession k : allCases<NewSession>()) {
        auto b = binary(k);
        if (!b || foundNames.count(std::string(*b))) out.push_back(k);
    }
    return out;
}

Plan plan(NewSession kind, bool laneHolder, std::string_view shell) {
    // The shell has to be settled first: it has no binary, so the dereference in the last line
    // would be undefined for it. A shell path that is empty or not absolute gives way to /bin/zsh.
    if (kind == NewSession::shell)
        return Plan::terminal({!shell.empty() && shell.front() == '/' ? std::string(shell) : "/bin/zsh", "-l"});
    if (hasLane(kind) && laneHolder) return Plan::lane(std::string(rawValue(kind)));
    return Plan::terminal({std::string(*binary(kind))});
}

std::string crew(NewSession kind, std::string_view project) {
    if (kind == NewSession::shell) return "SHELL";
    return UnicodeText::upper(project) + "\u00B7" + title(kind);
}

bool hasDerodadodeTab(const std::vector<std::string>& command) {
    return command.empty() || lastComponent(command.front()) == "claude";
}

}  // namespace vorn::NewSessions
