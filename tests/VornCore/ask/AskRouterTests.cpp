// The ask router: sample questions with their agent lists, cleaning, closers, keys and non-speech.
#include <gtest/gtest.h>

#include "VornCore/ask/AskRouter.h"

namespace vorn {
namespace {

using AskRouter::Route;

// The expected route of a question depends on the agents passed with it. A question that fits no
// pattern, or only part of one, falls through to the kesp route with its text.
TEST(AskRouter, SampleQuestionsTable) {
    const std::vector<std::string> claude = {"claude"};
    // Both names fit the start of "code bot hello". The match has to be Code Bot with the text
    // "hello", not Code with "bot hello".
    const std::vector<std::string> bots = {"Code Bot", "Code"};
    const std::string link = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    struct Case {
        std::string question;
        std::vector<std::string> agents;
        Route want;
    };
    // Some near pairs show the limits. "tell" drops the "to" before the message, but "ask" keeps
    // it. "say ... to claude" needs the name at the end, so a trailing "now" breaks it. A link
    // without a usable number is link 1, and an unknown agent is dropped while the number stays.
    // "computerize" keeps its start because the address has to be a whole word. A tab survives in
    // the text, and a line break keeps "tell" from matching.
    const Case cases[] = {
        {"Computer, close.", {}, Route::close()},
        {"that's all", {}, Route::close()},
        {"That\u2019s it!", {}, Route::close()},
        {"Computer", {}, Route::kesp("Computer")},
        {"computerize this", {}, Route::kesp("computerize this")},
        {"hey vorn. tell claude to run the tests", claude, Route::dispatch("claude", "run the tests")},
        {"ask claude to run the tests", claude, Route::dispatch("claude", "to run the tests")},
        {"tell claude", claude, Route::kesp("tell claude")},
        {"tell code bot hello", bots, Route::dispatch("Code Bot", "hello")},
        {"tell Claude-2 hi", {"claude2"}, Route::dispatch("claude2", "hi")},
        {"say hello world to claude", claude, Route::dispatch("claude", "hello world")},
        {"say hi to claude now", claude, Route::kesp("say hi to claude now")},
        {"say to claude", claude, Route::kesp("say to claude")},
        {"open link", {}, Route::openLink(std::nullopt, 1)},
        {"open the second link from claude", claude, Route::openLink("claude", 2)},
        {"open first link", {}, Route::openLink(std::nullopt, 1)},
        {"open last link", {}, Route::openLink(std::nullopt, 1)},
        {"open links in code bot", bots, Route::openLink("Code Bot", 1)},
        {"open link three from nobody", claude, Route::openLink(std::nullopt, 3)},
        {"open link from", claude, Route::openLink(std::nullopt, 1)},
        {"play this on the TV", {}, Route::tv(std::nullopt)},
        {"play " + link, {}, Route::tv("play " + link)},
        {"show the TV", {}, Route::kesp("show the TV")},
        {"watch t.v. video", {}, Route::tv(std::nullopt)},
        {"start a session with codex in my app", {}, Route::start("codex", "my app")},
        {"start with codex", {}, Route::kesp("start with codex")},
        {"start codex in my app", {}, Route::kesp("start codex in my app")},
        {"*wind blowing*", {}, Route::empty()},
        {"[BLANK_AUDIO]", {}, Route::empty()},
        {"[MUSIC] *applause*", {}, Route::empty()},
        {"...", {}, Route::empty()},
        {"   ", {}, Route::empty()},
        {"[unclosed bracket", {}, Route::kesp("[unclosed bracket")},
        {"[noise] what is my battery?", {}, Route::kesp("[noise] what is my battery")},
        {"what\tis my battery", {}, Route::kesp("what\tis my battery")},
        {"tell claude\nhi there", claude, Route::kesp("tell claude\nhi there")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AskRouter::route(c.question, c.agents), c.want) << c.question << " → "
                                                                   << AskRouter::route(c.question, c.agents).describe();
}

TEST(AskRouter, CloserSetHasTwentyOnePhrases) {
    // The count catches a phrase added or lost without this test being changed.
    EXPECT_EQ(AskRouter::closers().size(), 21u);
    EXPECT_TRUE(AskRouter::closers().count("stop listening"));
}

// Keys let spoken and listed names meet: "Claude-2" and "claude2" both become CLAUDE2. Punctuation
// goes and letters are put in capitals, with ß growing to SS, but accents stay, so Zoë doesn't
// match Zoe.
TEST(AskRouter, KeysAndNonSpeech) {
    EXPECT_EQ(AskRouter::key("Claude-2"), "CLAUDE2");
    EXPECT_EQ(AskRouter::key("t.v."), "TV");
    EXPECT_EQ(AskRouter::key("straße"), "STRASSE");
    EXPECT_EQ(AskRouter::key("Zoë"), "ZOË");
    EXPECT_TRUE(AskRouter::isNonSpeech("*cough*"));
    // Closed brackets and starred spans are taken out, and only spaces and punctuation may remain.
    // An unclosed star opens no span, so "*open" counts as speech.
    EXPECT_TRUE(AskRouter::isNonSpeech("[BLANK_AUDIO] . *x*"));
    EXPECT_FALSE(AskRouter::isNonSpeech("hello"));
    EXPECT_FALSE(AskRouter::isNonSpeech("*open"));
    EXPECT_FALSE(AskRouter::isNonSpeech("[x] yes"));
}

TEST(AskRouter, RouteTextForms) {
    // Quotes inside a text are escaped, a missing agent prints as nil, and a route without values
    // prints as its bare name.
    EXPECT_EQ(Route::dispatch("claude", "run \"it\"").describe(), "dispatch(agent: \"claude\", text: \"run \\\"it\\\"\")");
    EXPECT_EQ(Route::openLink(std::nullopt, 2).describe(), "openLink(agent: nil, index: 2)");
    EXPECT_EQ(Route::kesp("battery").describe(), "kesp(\"battery\")");
    EXPECT_EQ(Route::close().describe(), "close");
}

}  // namespace
}  // namespace vorn
