/*
 * Checks the traffic between the app and its viewer page, and the texts shown around it. Messages
 * from the page arrive as JSON and are parsed strictly; a link they carry is then either resolved
 * against the open document or checked as an external address. In the other direction, payloads
 * and colours become JSON and are wrapped into a script call. The functions take values and return
 * values, so the tests share no state.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornCore/documents/ViewerBridge.h"
#include "VornCore/documents/ViewerTexts.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using Action = ViewerBridge::PageMessage::Action;

// Parsing yields nothing when the body is no object, the action is missing, unknown or no string,
// or the field that action needs is absent or of another type. The link text comes through
// untouched: "../x.md#h" is not resolved at this stage.
TEST(ViewerPage, MessagesAreReadFieldByField) {
    struct Case {
        json body;
        std::optional<Action> action;
        std::string field;
    };
    const Case cases[] = {
        {{{"action", "ready"}}, Action::ready, ""},
        {{{"action", "follow"}, {"path", "../x.md#h"}}, Action::follow, "../x.md#h"},
        {{{"action", "external"}, {"url", "https://a"}}, Action::external, "https://a"},
        {"ready", std::nullopt, ""},
        {{{"path", "x"}}, std::nullopt, ""},
        {{{"action", 1}}, std::nullopt, ""},
        {{{"action", "follow"}}, std::nullopt, ""},
        {{{"action", "follow"}, {"path", 3}}, std::nullopt, ""},
        {{{"action", "external"}, {"url", nullptr}}, std::nullopt, ""},
        {{{"action", "READY"}}, std::nullopt, ""},
        {json::array({"action", "ready"}), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto got = ViewerBridge::parse(c.body);
        // This must be an assertion that stops the test, since the lines below dereference both
        // optionals.
        ASSERT_EQ(got.has_value(), c.action.has_value()) << c.body.dump();
        if (!got) continue;
        EXPECT_EQ(got->action, *c.action);
        // External messages carry their link in url and the others in path; for ready that path is
        // empty.
        EXPECT_EQ(got->action == Action::external ? got->url : got->path, c.field);
    }
}

// Navigation is allowed for one exact address. Even a fragment or another letter case in the
// scheme is refused.
TEST(ViewerPage, NavigationFollowAndExternalLinks) {
    EXPECT_TRUE(ViewerBridge::allowsNavigation("vorn://app/index.html"));
    for (auto url : {"vorn://app/index.html#x", "vorn://app/other.html", "https://example.com", "VORN://app/index.html"})
        EXPECT_FALSE(ViewerBridge::allowsNavigation(url)) << url;

    struct Follow {
        std::string link, path;
        std::optional<std::string> fragment;
    };
    // Links are resolved from the folder of /p/doc.md, and a bare fragment stays in that document.
    // "a.md#" gives an empty fragment, which differs from having none. Extra ".." steps stop at
    // the root, so "../../../../x" is /x.
    const Follow follows[] = {
        {"#intro", "/p/doc.md", "intro"},
        {"../sib/x.md#h", "/sib/x.md", "h"},
        {"img/a.md", "/p/img/a.md", std::nullopt},
        {"a.md#", "/p/a.md", ""},
        {"../../../../x", "/x", std::nullopt},
    };
    for (const auto& f : follows) {
        auto target = ViewerBridge::follow(f.link, "/p/doc.md");
        EXPECT_EQ(target.path, f.path) << f.link;
        EXPECT_EQ(target.fragment, f.fragment) << f.link;
    }

    // An accepted address comes back unchanged. The scheme must be http or https in lower case,
    // and a space rejects the whole link.
    EXPECT_EQ(ViewerBridge::external("https://example.com/a"), "https://example.com/a");
    EXPECT_EQ(ViewerBridge::external("http://x"), "http://x");
    for (auto url : {"mailto:a@b", "file:///etc/passwd", "HTTPS://example.com", "javascript:alert(1)", "https://a b"})
        EXPECT_FALSE(ViewerBridge::external(url)) << url;
}

TEST(ViewerPage, PayloadsAndCalls) {
    // The whole object is compared, which proves that an unset lang or fragment leaves its key out
    // instead of writing null.
    ViewerBridge::RenderPayload p{"markdown", "a.md", "/p/a.md", "# A", false, std::nullopt, std::nullopt};
    EXPECT_EQ(ViewerBridge::renderJSON(p),
              json({{"kind", "markdown"}, {"name", "a.md"}, {"path", "/p/a.md"}, {"text", "# A"}, {"reloaded", false}}));
    p.lang = "swift";
    p.fragment = "intro";
    p.reloaded = true;
    auto full = ViewerBridge::renderJSON(p);
    EXPECT_EQ(full["lang"], "swift");
    EXPECT_EQ(full["fragment"], "intro");
    EXPECT_EQ(full["reloaded"], true);

    ViewerBridge::ThemeColours c;
    c.ground = {0, 0, 0};
    c.alert = {1, 0.2, 0.2};
    c.band = c.alert;
    // Channels are clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so
    // 7f, 0.999 gives 254.745 and so fe. In the third accent 1.2 becomes ff and -0.1 becomes 00.
    // The accents turn into numbered keys beside the named colours.
    c.accents = {ViewerBridge::Colour{1, 0.5, 0.999}, {0.5, 0.5, 0.5}, {1.2, -0.1, 0}, {0.1, 0.2, 0.3}};
    auto theme = ViewerBridge::themeJSON(c);
    EXPECT_EQ(theme.size(), 10u);
    EXPECT_EQ(theme["accent0"], "#ff7ffe");
    EXPECT_EQ(theme["accent2"], "#ff0000");
    EXPECT_EQ(theme["band"], theme["alert"]);
    EXPECT_EQ(theme["alert"], "#ff3333");

    EXPECT_EQ(ViewerBridge::call("Vorn.theme", json{{"a", 1}}), "Vorn.theme({\"a\":1})");
    EXPECT_FALSE(ViewerBridge::call("Vorn.render", json{{"text", "\xff"}})) << "not UTF-8: dropped";
}

TEST(ViewerTexts, LabelsRefusalsNotesAndRecents) {
    // The unit is picked before rounding, so 1048575 reads "1024 KB" and not "1.0 MB". Kilobytes
    // are rounded to whole numbers: 1535 / 1024 is just under 1.5 and gives 1, while 1536 gives 2.
    // Megabytes keep one decimal, though the refusal below shows them whole.
    const std::pair<uint64_t, std::string> labels[] = {{0, "0 B"},          {1023, "1023 B"},  {1024, "1 KB"},
                                                       {1535, "1 KB"},      {1536, "2 KB"},    {1048575, "1024 KB"},
                                                       {1048576, "1.0 MB"}, {30000000, "28.6 MB"}};
    for (const auto& [n, label] : labels) EXPECT_EQ(ViewerTexts::byteLabel(n), label) << n;
    EXPECT_EQ(ViewerTexts::tooLarge(30000000), "file is 28 MB \u2014 Vorn shows documents up to 24 MB");
    // The extension is lower-cased in the sentence while the name and path keep their spelling.
    // Without an extension the note uses a general wording.
    EXPECT_EQ(ViewerTexts::binaryNote("archive.BIN", "/p/archive.BIN", 2048),
              "# archive.BIN\n\nVorn has no preview for `.bin` files.\n\n- Size: 2 KB\n- Path: `/p/archive.BIN`\n");
    EXPECT_NE(ViewerTexts::binaryNote("blob", "/p/blob", 1).find("no preview for this kind of file."), std::string::npos);

    std::vector<std::string> recents;
    // The newest path goes first, a repeated one moves up instead of appearing twice, and five are
    // kept. After /e the list is /e, /d, /c, /a, /b, so adding /f drops /b.
    for (auto p : {"/a", "/b", "/a", "/c", "/d", "/e", "/f"}) recents = ViewerTexts::recentsAfter(recents, p);
    EXPECT_EQ(recents, (std::vector<std::string>{"/f", "/e", "/d", "/c", "/a"}));
    // The flag puts a dot before the name, and the home folder is shortened to "~" in the folder
    // part.
    EXPECT_EQ(ViewerTexts::recentTitle("/home/u/p/a.md", true, "/home/u"), "\u25cf a.md   ~/p");
    EXPECT_EQ(ViewerTexts::recentTitle("/srv/a.md", false, "/home/u"), "a.md   /srv");
}

}  // namespace
}  // namespace vorn
