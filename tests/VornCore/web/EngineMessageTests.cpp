// The web engine's pipe protocol: NUL-ended messages cut from a stream however it is split (an
// oversized message dropped whole and the stream going on after it), messages read field by field,
// and commands written with their session.
#include <gtest/gtest.h>

#include "VornCore/web/EngineMessage.h"

namespace vorn {
namespace {

TEST(EngineFrameSplitter, CutsMessagesAcrossAnySplit) {
    const std::string stream = std::string("{\"id\":1}") + '\0' + "{\"method\":\"a\"}" + '\0' + "{}" + '\0' + "{\"part";
    // Every way of cutting the stream into two pieces gives the same three messages.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        EngineFrameSplitter splitter;
        auto first = splitter.feed(std::string_view(stream).substr(0, cut));
        auto second = splitter.feed(std::string_view(stream).substr(cut));
        first.insert(first.end(), second.begin(), second.end());
        ASSERT_EQ(first, (std::vector<std::string>{"{\"id\":1}", "{\"method\":\"a\"}", "{}"})) << "cut at " << cut;
    }
}

TEST(EngineFrameSplitter, DropsAnOversizedMessageAndGoesOn) {
    EngineFrameSplitter splitter(8);
    std::vector<std::string> got;
    for (std::string_view piece : {std::string_view("abc"), std::string_view("defghij"), std::string_view("kl\0ok\0", 6),
                                   std::string_view("12345678\0", 9)}) {
        auto done = splitter.feed(piece);
        got.insert(got.end(), done.begin(), done.end());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ok", "12345678"}));
    EXPECT_EQ(splitter.dropped(), 1u);
}

TEST(EngineMessage, ReadsAnswersEventsAndRefusals) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<int64_t> id;
        const char* method;
        const char* session;
        const char* params;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {R"({"id":7,"result":{"targetId":"T"}})", true, 7, "", "", R"({"targetId":"T"})", std::nullopt},
        {R"({"id":8,"error":{"code":-32000,"message":"Not attached"},"sessionId":"S"})", true, 8, "", "S", "{}", "Not attached"},
        {R"({"id":9,"error":"odd"})", true, 9, "", "", "{}", "the engine refused the command"},
        {R"({"method":"Page.loadEventFired","params":{"timestamp":1},"sessionId":"S"})", true, std::nullopt,
         "Page.loadEventFired", "S", R"({"timestamp":1})", std::nullopt},
        // Mistyped fields are left out, not fatal.
        {R"({"method":"E","params":[1],"sessionId":5})", true, std::nullopt, "E", "", "{}", std::nullopt},
        {R"({"id":"1","method":"E"})", true, std::nullopt, "E", "", "{}", std::nullopt},
        {R"({"id":1.5})", false, std::nullopt, "", "", "{}", std::nullopt},
        {R"({"params":{}})", false, std::nullopt, "", "", "{}", std::nullopt},
        {R"([1,2])", false, std::nullopt, "", "", "{}", std::nullopt},
        {"{\"id\":", false, std::nullopt, "", "", "{}", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = EngineMessage::read(c.text);
        ASSERT_EQ(read.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(read->id, c.id) << c.text;
        EXPECT_EQ(read->method, c.method) << c.text;
        EXPECT_EQ(read->sessionId, c.session) << c.text;
        EXPECT_EQ(read->params, nlohmann::json::parse(c.params)) << c.text;
        EXPECT_EQ(read->error, c.error) << c.text;
    }
}

TEST(EngineMessage, CommandsCarryTheirSessionAndSurviveBadText) {
    auto plain = nlohmann::json::parse(EngineMessage::command(3, "Page.navigate", {{"url", "http://a.test/"}}));
    EXPECT_EQ(plain, nlohmann::json::parse(R"({"id":3,"method":"Page.navigate","params":{"url":"http://a.test/"}})"));
    auto inSession = nlohmann::json::parse(EngineMessage::command(4, "Page.enable", nullptr, "S1"));
    EXPECT_EQ(inSession, nlohmann::json::parse(R"({"id":4,"method":"Page.enable","params":{},"sessionId":"S1"})"));
    // Text that is no UTF-8 (a script a page handed back) still makes one well-formed message.
    const std::string command = EngineMessage::command(5, "Runtime.evaluate", {{"expression", std::string("\xff\xfe")}});
    EXPECT_EQ(command.find('\0'), std::string::npos);
    EXPECT_FALSE(nlohmann::json::parse(command, nullptr, false).is_discarded());
}

}  // namespace
}  // namespace vorn
