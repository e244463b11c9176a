#include <gtest/gtest.h>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/text/LinkDetector.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn {
namespace {

using LinkFinder::Range;

struct LinkCase {
    const char* name;
    std::string text;
    std::vector<std::pair<Range, std::string>> links;  // range, absolute URL
};

TEST(LinkFinder, LinksCases) {
    const LinkCase cases[] = {
        {"bracket and stop trimmed", "(see https://example.com/a).", {{{5, 21}, "https://example.com/a"}}},
        {"emoji before counts two units", "\U0001F600 https://x.io/p?q=1", {{{3, 18}, "https://x.io/p?q=1"}}},
        {"bare www is no link", "visit www.example.com today", {}},
        {"mailto", "mail mailto:al@example.com, thanks", {{{5, 21}, "mailto:al@example.com"}}},
        {"ftp is not offered", "ftp://files.example.com/x", {}},
        {"upper-case scheme", "HTTPS://EXAMPLE.COM/X", {{{0, 21}, "HTTPS://EXAMPLE.COM/X"}}},
        {"quotes and backticks", "`https://a.b/c`", {{{1, 13}, "https://a.b/c"}}},
        {"two links", "http://a.io and https://b.io/x;", {{{0, 11}, "http://a.io"}, {{16, 14}, "https://b.io/x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<Range, std::string>> got;
        for (const auto& l : LinkFinder::links(c.text)) got.emplace_back(l.range, l.url.absolute());
        EXPECT_EQ(got, c.links);
    }
}

TEST(LinkFinder, DetectorFindsBareHostsThatTheFinderDrops) {
    const auto found = LinkDetector::detect(Utf16Text::fromUtf8("visit www.example.com/x today"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].range, (Range{6, 17}));
    EXPECT_EQ(found[0].url->absolute(), "http://www.example.com/x");
}

struct PathCase {
    const char* name;
    std::string text;
    std::vector<std::pair<Range, std::string>> paths;
};

TEST(LinkFinder, PathsCases) {
    const PathCase cases[] = {
        {"line and column dropped", "error at src/app/main.rs:42:7 here", {{{9, 15}, "src/app/main.rs"}}},
        {"path inside a link", "https://example.com/docs/guide.html", {}},
        {"lone file name", "edit main.rs now", {}},
        {"dot slash", "edit ./main.rs now", {{{5, 9}, "./main.rs"}}},
        {"home and parent", "~/x/a.md and ../b/c.txt", {{{0, 8}, "~/x/a.md"}, {{13, 10}, "../b/c.txt"}}},
        {"emoji before", "\U0001F4C1 /etc/hosts.conf", {{{3, 15}, "/etc/hosts.conf"}}},
        {"glued to a word", "xsrc/a.rs/", {}},
        {"absolute", "open /Users/x/proj/Cargo.toml.", {{{5, 24}, "/Users/x/proj/Cargo.toml"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<Range, std::string>> got;
        for (const auto& p : LinkFinder::paths(c.text)) got.emplace_back(p.range, p.path);
        EXPECT_EQ(got, c.paths);
    }
}

TEST(LinkFinder, PathURLsAndResolve) {
    const std::string home = "/Users/x";
    struct Case {
        std::string path;
        std::optional<std::string> cwd;
        std::optional<std::string> resolved;
    } cases[] = {
        {"src/a.rs", "/Users/x/proj", "file:///Users/x/proj/src/a.rs"},
        {"../b.md", "/Users/x/proj", "file:///Users/x/b.md"},
        {"./a b.md", "/Users/x/proj", "file:///Users/x/proj/a%20b.md"},
        {"src/a.rs", std::nullopt, std::nullopt},
        {"src/a.rs", "", std::nullopt},
        {"/etc/a.conf", std::nullopt, "file:///etc/a.conf"},
        {"~/n/a.txt", std::nullopt, "file:///Users/x/n/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto url = LinkFinder::pathURL(c.path, home);
        ASSERT_TRUE(url);
        const auto resolved = LinkFinder::resolve(*url, c.cwd);
        EXPECT_EQ(resolved ? std::optional(resolved->absolute()) : std::nullopt, c.resolved);
    }
    EXPECT_EQ(LinkFinder::resolve(*Url::parse("https://a.io/x"), "/tmp"), std::nullopt);
}

TEST(LinkFinder, HarvestNewestFirstOnceWithLineContext) {
    using namespace std::chrono;
    const Date t1 = system_clock::time_point(seconds(100)), t2 = system_clock::time_point(seconds(200));
    const std::string longLine = std::string(100, 'x') + " https://long.io/";
    const auto got = LinkFinder::harvest({
        {"first https://a.io/x and https://b.io", t1},
        {"intro\n  again https://a.io/x here  \nnext", t2},
        {longLine, std::nullopt},
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].url.absolute(), "https://long.io/");
    EXPECT_EQ(got[0].context, std::string(89, 'x') + "…");
    EXPECT_EQ(got[1], (LinkFinder::Harvested{*Url::parse("https://a.io/x"), "again https://a.io/x here", t2}));
    EXPECT_EQ(got[2], (LinkFinder::Harvested{*Url::parse("https://b.io"), "first https://a.io/x and https://b.io", t1}));
}

TEST(LinkFinder, ShortForms) {
    EXPECT_EQ(LinkFinder::shortText(*Url::parse("mailto:al@example.com"), 60), "✉ al@example.com");
    EXPECT_EQ(LinkFinder::shortText(*Url::parse("https://example.com/a/b?x=1"), 60), "example.com/a/b?x=1");
    const std::string path(100, 'p');
    const std::string got = LinkFinder::shortText(*Url::parse("https://h.io/" + path), 60);
    EXPECT_EQ(got, "h.io/" + std::string(24, 'p') + "…" + std::string(29, 'p'));
    EXPECT_EQ(LinkFinder::shortText(*Url::parse("https://h.io/" + path), 2), "…");
}

}  // namespace
}  // namespace vorn
