// The links the ask engine offers for an agent: harvested from the tail of the named agent's
// transcript (matched by its shown name or its project, letters and digits only, escapes undone),
// or from the agent tile's chips when no agent is named.
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/files/Paths.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "tests/Vorn/agents/ScriptedAgentDesk.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct AskLinks : ManagerDesk {
    std::shared_ptr<ScriptedAgentDesk> agents = std::make_shared<ScriptedAgentDesk>();
    AskLinks() : ManagerDesk(MadeAtOnce{}) { deskAgents(*wm).holders->agentDesk = agents; }

    void transcript(BridgeAgent& a, const std::string& session, const std::string& line) {
        a.record.sessionId = session;
        const std::string path = *a.record.transcriptPath(home.path());
        Paths::makeDirectories(Paths::parent(path));
        std::ofstream(path) << R"({"type":"user","message":{"content":"hello"}})" << "\n" << line << "\n";
    }
    std::vector<std::string> urls(const std::optional<std::string>& name) {
        std::vector<std::string> out;
        for (const auto& h : deskAgents(*wm).live->linksFor(name)) out.push_back(h.url.absolute());
        return out;
    }
};

TEST_F(AskLinks, ByNameOrProjectFromTheTranscriptTail) {
    BridgeAgent named = boardAgent(101, home / "work/api", "api\u00B72");
    transcript(named, "5ea55e55-0001",
               R"({"type":"assistant","message":{"content":[{"type":"text","text":"docs at https:\/\/example.com\/api\/v2 now"}]}})");
    BridgeAgent unnamed = boardAgent(102, home / "work/web");
    transcript(unnamed, "5ea55e55-0002",
               R"({"type":"user","message":{"content":[{"type":"tool_result","content":"see https://web.example.org/build\nok"}]}})");
    agents->board = {named, unnamed};

    EXPECT_EQ(urls("api 2"), std::vector<std::string>{"https://example.com/api/v2"}) << "API·2 and api 2 share a key";
    EXPECT_EQ(urls("API"), std::vector<std::string>{"https://example.com/api/v2"}) << "else its project's name";
    EXPECT_EQ(urls("web"), std::vector<std::string>{"https://web.example.org/build"}) << "a tool result's link counts";
    EXPECT_TRUE(urls("nobody").empty());
    EXPECT_TRUE(urls(std::nullopt).empty()) << "no name and no agent tile: nothing";
}

}  // namespace
}  // namespace vorn::test
