#include "Vorn/ask/AskDesk.h"

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/agents/BridgeAgent.h"
#include "VornCore/ask/AskRouter.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/ask/AskEngine.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn::AskDesk {

using Json = nlohmann::json;

namespace {

constexpr std::uint64_t kTail = 786'432;

// A transcript line as text: the escapes of its JSON strings that hide links (line feeds, quotes,
// slashes, tabs) undone, so links anywhere in the line are found, tool results included.
std::string unescaped(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char c = line[i + 1];
            if (c == 'n' || c == '"' || c == '/' || c == 't') {
                out += c == 'n' ? '\n' : c == 't' ? ' ' : c;
                ++i;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

}  // namespace

std::vector<LinkFinder::Harvested> linksFor(WindowManager& wm, const std::optional<std::string>& agent) {
    if (!agent) {
        LinkTile* tile = wm.linkTile();
        return tile ? tile->chips->links : std::vector<LinkFinder::Harvested>{};
    }
    const std::string wanted = AskRouter::key(*agent);
    for (const auto& a : wm.agentSide().bridgeAgents()) {
        if (AskRouter::key(a.label()) != wanted && AskRouter::key(AgentRecord::projectName(a.record.cwd)) != wanted)
            continue;
        auto path = a.record.transcriptPath(Paths::home());
        if (!path) return {};
        auto file = ReadOnlyFile::at(*path);
        if (!file) return {};
        const std::uint64_t size = file->size().value_or(0);
        std::string tail;
        file->readAt(size > kTail ? size - kTail : 0, kTail, tail);
        std::vector<std::pair<std::string, std::optional<Date>>> texts;
        for (auto line : UnicodeText::split(tail, '\n', false)) texts.push_back({unescaped(line), std::nullopt});
        return LinkFinder::harvest(texts);
    }
    return {};
}

std::shared_ptr<AskEngine> makeEngine(WindowManager& wm) {
    auto engine = AskEngine::make(wm.weak_from_this());
    std::weak_ptr<WindowManager> weak = wm.weak_from_this();
    engine->agents = [weak] {
        std::vector<std::string> names;
        if (auto w = weak.lock())
            for (const auto& a : w->agentSide().bridgeAgents()) names.push_back(a.label());
        return names;
    };
    engine->links = [weak](const std::optional<std::string>& agent) {
        auto w = weak.lock();
        return w ? linksFor(*w, agent) : std::vector<LinkFinder::Harvested>{};
    };
    engine->dispatch = [weak](const std::string& agent, const std::string& text) {
        auto w = weak.lock();
        if (!w) return std::string("No window manager.");
        CommandResult r = w->cliTerm({"hail", agent, text});
        if (r.ok) return "Hailed " + agent + ": \u201c" + text + "\u201d";
        Json data = Json::parse(r.data, nullptr, false);
        return "Couldn't hail " + agent + ": " + (data.is_string() ? data.get<std::string>() : r.data);
    };
    return engine;
}

}  // namespace vorn::AskDesk
