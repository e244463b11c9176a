// The rail on a real display: two windows of one application are told apart by their titles, and a
// retitled one reads its new title; an application with one window keeps its name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"
#include "e2e/ProgramRun.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Rail : public VornOnXvfb {
protected:
    // Every text vorn's own windows read now, upper-cased.
    std::set<std::string> railTexts() const {
        std::set<std::string> out;
        json t = ask({{"cmd", "texts"}});
        for (auto& w : t.value("windows", json::array()))
            for (auto& e : w.value("texts", json::array())) out.insert(UnicodeText::upper(e.value("text", "")));
        return out;
    }
};

TEST_F(X11Rail, TwoWindowsOfOneApplicationShowTheirOwnTitles) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    std::set<std::string> texts;
    auto shows = [&](std::initializer_list<const char*> wanted) {
        texts = railTexts();
        for (const char* w : wanted)
            if (!texts.count(w)) return false;
        return true;
    };
    // xlogo alone keeps its application's name; our client's two windows read "one" and "two" (the
    // bar still names the focused application, whichever it is).
    EXPECT_TRUE(within(20, [&] { return shows({"ONE", "TWO", "XLOGO"}); })) << json(texts).dump();

    ProgramResult renamed = run_program("/usr/bin/xdotool", {"search", "--name", "^two$", "set_window", "--name", "renamed"},
                                        {"DISPLAY=" + server_->display()});
    ASSERT_EQ(renamed.code, 0) << renamed.err;
    EXPECT_TRUE(within(20, [&] { return shows({"ONE", "RENAMED"}) && !texts.count("TWO"); })) << json(texts).dump();
}

}  // namespace
}  // namespace vorn::test
