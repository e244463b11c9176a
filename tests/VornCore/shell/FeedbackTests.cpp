#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/shell/Feedback.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using Feedback::Report;
using Feedback::SendError;

struct ReplyCase {
    int status;
    std::string body;
    Result<std::string, SendError> expected;
};

TEST(Feedback, RepliesBecomeTheFiledIssueOrAMessage) {
    auto refused = [](std::string m) { return unexpected(SendError{SendError::Case::refused, std::move(m)}); };
    std::vector<ReplyCase> cases{
        {201, R"({"issue": {"iid": 42, "web_url": "https://x/42"}, "iid": 7})", std::string("42")},
        {200, R"({"iid": 7, "url": "https://x/7"})", std::string("7")},
        {200, R"({"issue": {"web_url": "https://x/9"}, "url": "https://x/u"})", std::string("https://x/9")},
        {200, R"({"web_url": "https://x/top"})", std::string("filed")},
        {200, R"({"url": "https://x/u"})", std::string("https://x/u")},
        {200, R"({"iid": "42"})", std::string("filed")},
        {200, "not json", std::string("filed")},
        {200, "[1, 2]", std::string("filed")},
        {200, R"({"ok": false, "error": "title looks like spam"})", refused("title looks like spam")},
        {200, R"({"ok": false})", refused("the feedback service answered 200")},
        {429, "{}", refused("too many reports just now \u2014 wait a minute")},
        {429, R"({"error": "slow down"})", refused("slow down")},
        {500, "<html>oops</html>", refused("the feedback service answered 500")},
        {0, "", refused("the feedback service answered 0")},
        {200, R"({"ok": "false", "iid": 3})", std::string("3")},
    };
    for (const auto& c : cases) EXPECT_EQ(Feedback::interpretReply(c.status, c.body), c.expected) << c.status << " " << c.body;
}

TEST(Feedback, TitlesAndBodiesAreTrimmedAndCutInCharacters) {
    Report r{Feedback::Kind::feature, std::string(300, 'x'), std::string(2500, 'y'), "Vorn 1.2", std::nullopt};
    EXPECT_EQ(r.trimmedTitle(), std::string(194, 'x'));
    EXPECT_EQ(r.trimmedBody(), std::string(2000, 'y'));
    json payload = json::parse(r.payload());
    EXPECT_EQ(payload["type"], "feature");
    EXPECT_EQ(payload["title"], "[Vorn] " + std::string(194, 'x'));
    EXPECT_EQ(payload["description"], std::string(2000, 'y'));
    EXPECT_EQ(payload["context"], (json{{"route", "vorn"}, {"userAgent", "Vorn 1.2"}}));
    // Characters are grapheme clusters: a family emoji of several code points counts once.
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    std::string title;
    for (int i = 0; i < 200; ++i) title += family;
    Report emoji{Feedback::Kind::bug, "  \n" + title + "\t", "", "Vorn", std::nullopt};
    std::string expected;
    for (int i = 0; i < 194; ++i) expected += family;
    EXPECT_EQ(emoji.trimmedTitle(), expected);
    EXPECT_EQ(Report({Feedback::Kind::bug, " \n\t ", "", "Vorn", std::nullopt}).trimmedTitle(), "");
}

TEST(Feedback, ViaJoinsTheContextLine) {
    Report r{Feedback::Kind::bug, "t", "b", "Vorn 1.2", std::string("claude")};
    EXPECT_EQ(r.contextLine(), "Vorn 1.2 \u00b7 via claude");
    r.via = "";
    EXPECT_EQ(r.contextLine(), "Vorn 1.2");
    r.via.reset();
    EXPECT_EQ(r.contextLine(), "Vorn 1.2");
    EXPECT_EQ(Feedback::label(Feedback::Kind::comment), "COMMENT");
    EXPECT_EQ(fromRaw<Feedback::Kind>("bug"), Feedback::Kind::bug);
    EXPECT_FALSE(fromRaw<Feedback::Kind>("Bug"));
    EXPECT_EQ((SendError{SendError::Case::emptyTitle, ""}).description(), "a report needs a title");
}

}  // namespace
}  // namespace vorn
