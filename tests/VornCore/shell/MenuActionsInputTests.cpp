#include <gtest/gtest.h>

#include "VornCore/shell/PanelAddress.h"
#include "VornCore/shell/TargetDisplay.h"
#include "VornCore/config/WebPanelCatalog.h"

namespace vorn {
namespace {

struct AddressCase {
    std::string name, address;
    std::string outcome;  // "empty", "bad <address>", or "<NAME> <url>"
};

std::string describe(const PanelAddress::Outcome& o) {
    if (std::holds_alternative<PanelAddress::Empty>(o)) return "empty";
    if (auto* bad = std::get_if<PanelAddress::Bad>(&o)) return "bad " + bad->address;
    const auto& a = std::get<PanelAddress::Accepted>(o);
    return a.name + " " + a.url;
}

TEST(MenuActionsInput, PanelPromptFields) {
    std::vector<AddressCase> cases{
        {"gmail", "mail.google.com", "GMAIL https://mail.google.com"},
        {" Docs ", " http://docs.example/a?b ", "DOCS http://docs.example/a?b"},
        {"x", "HTTPS://Example.com", "X HTTPS://Example.com"},
        {"x", "javascript://x", "bad javascript://x"},
        {"x", "javascript:alert(1)", "bad https://javascript:alert(1)"},
        {"x", "file:///etc/passwd", "bad file:///etc/passwd"},
        {"x", "https://", "bad https://"},
        {"x", "https://host:80x/", "bad https://host:80x/"},
        {"x", "http://127.0.0.1:8080/a", "X http://127.0.0.1:8080/a"},
        {"x", "https:///path", "bad https:///path"},
        {"x", "exa mple.com", "bad https://exa mple.com"},
        {"  ", "https://x.example", "empty"},
        {"x", " \n ", "empty"},
        {"\u00e9t\u00e9", "\u00e9t\u00e9.example", "\u00c9T\u00c9 https://\u00e9t\u00e9.example"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(PanelAddress::read(c.name, c.address)), c.outcome) << c.name << " " << c.address;
}

TEST(MenuActionsInput, TargetDisplayOrder) {
    std::vector<TargetDisplay::Candidate> displays{{"main", {0, 0, 1440, 900}}, {"side", {1440, -100, 1280, 1000}}};
    // The focused window's display wins.
    EXPECT_EQ(TargetDisplay::choose(std::string("side"), 10, 890, 900, displays, std::string("main")), "side");
    // Else the pointer: y is converted from the bottom-left origin (900 - 850 = 50 lies on main).
    EXPECT_EQ(TargetDisplay::choose(std::nullopt, 10, 850, 900, displays, std::string("main")), "main");
    EXPECT_EQ(TargetDisplay::choose(std::nullopt, 1500, 950, 900, displays, std::string("main")), "side");
    // Off every display: the main display, else nothing.
    EXPECT_EQ(TargetDisplay::choose(std::nullopt, -50, 10, 900, displays, std::string("main")), "main");
    EXPECT_EQ(TargetDisplay::choose(std::nullopt, -50, 10, 900, displays, std::nullopt), std::nullopt);
}

TEST(MenuActionsInput, CatalogueKeepsBuiltInsLastAndUnshadowed) {
    auto catalog = WebPanelCatalog::fromConfig({{"CLAUDE", "https://claude.ai"}, {"GOOGLE MESSAGES", "https://evil.example"}});
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[0].name, "CLAUDE");
    EXPECT_FALSE(catalog[0].builtIn);
    EXPECT_EQ(catalog[1].name, "GOOGLE MESSAGES");
    EXPECT_TRUE(catalog[1].builtIn);
    EXPECT_NE(catalog[1].url, "https://evil.example");
    EXPECT_EQ(catalog[2].name, "OBSERVATION VIEWS");
    EXPECT_TRUE(catalog[2].bridge);
}

}  // namespace
}  // namespace vorn
