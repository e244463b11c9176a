#include "Vorn/ask/AskDesk.h"

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/agents/BridgeAgent.h"
#include "VornCore/ask/AskRouter.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/ask/AskEngine.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn::AskDesk {

using Json = nlohmann::json;

namespace {

constexpr std::uint64_t kTail = 786'432;

// The text parts of one transcript line (a message's string content or its text blocks).
void textsOf(const Json& line, std::vector<std::pair<std::string, std::optional<Date>>>& out) {
    if (!line.is_object()) return;
    auto message = line.find("message");
    if (message == line.end() || !message->is_object()) return;
    auto content = message->find("content");
    if (content == message->end()) return;
    if (content->is_string()) out.push_back({content->get<std::string>(), std::nullopt});
    if (!content->is_array()) return;
    for (const auto& block : *content)
        if (block.is_object() && block.value("type", "") == "text" && block.contains("text") && block["text"].is_string())
            out.push_back({block["text"].get<std::string>(), std::nullopt});
}

}  // namespace

std::vector<LinkFinder::Harvested> linksFor(WindowManager& wm, const std::optional<std::string>& agent) {
    if (!agent) return {};
    const std::string wanted = AskRouter::key(*agent);
    for (const auto& a : wm.agentSide().bridgeAgents()) {
        if (AskRouter::key(a.label()) != wanted) continue;
        auto path = a.record.transcriptPath(Paths::home());
        if (!path) return {};
        auto file = ReadOnlyFile::at(*path);
        if (!file) return {};
        const std::uint64_t size = file->size().value_or(0);
        std::string tail;
        file->readAt(size > kTail ? size - kTail : 0, kTail, tail);
        std::vector<std::pair<std::string, std::optional<Date>>> texts;
        for (auto line : UnicodeText::split(tail, '\n', false)) textsOf(Json::parse(line, nullptr, false), texts);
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
        return w ? w->linksFor(agent) : std::vector<LinkFinder::Harvested>{};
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
