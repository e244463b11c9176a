// What a fetched page shows: title, text blocks and links read from its HTML, and where its links lead.
#include <gtest/gtest.h>

#include "Platform/web/PageText.h"

namespace vorn::test {
namespace {

using Blocks = std::vector<std::string>;

TEST(PageText, TitleBlocksAndLinks) {
    struct Case {
        const char* html;
        std::string title;
        Blocks blocks;
    };
    // A malformed reference stays as typed, while a well-formed one that names no usable character
    // becomes U+FFFD: 1114112 is 0x110000, one past the last code point 0x10FFFF, and 0 is refused
    // too. Broken UTF-8 gives one U+FFFD per byte, so the cut-off pair e2 82 gives two. A bare <
    // followed by a space is text, and a > inside a quoted attribute does not end the tag.
    const Case cases[] = {
        {"<html><head><title> Chat &amp; more </title><style>p{color:red}</style></head>"
         "<body><h1>Hello</h1><p>One\n  two</p><script>var x = '<p>no</p>';</script><p>three</p></body>",
         "Chat & more", {"Hello", "One two", "three"}},
        {"<TITLE>Upper</TITLE><DIV>a<BR>b</DIV>", "Upper", {"a", "b"}},
        {"<ul><li>x &lt; y<li>&#65;&#x42;&nbsp;c</ul>", "", {"x < y", "AB c"}},
        {"<!-- <p>gone</p> --><!DOCTYPE html><p>kept</p>", "", {"kept"}},
        {"<p>3 < 4 and 5 > 2</p>", "", {"3 < 4 and 5 > 2"}},
        {"<p>&bogus; &#xZZ; &#1114112; &#0;</p>", "", {"&bogus; &#xZZ; \uFFFD \uFFFD"}},
        {"<p>bad \xff\xfe bytes \xe2\x82</p>", "", {"bad \uFFFD\uFFFD bytes \uFFFD\uFFFD"}},
        {"<title>one</title><title>two</title>", "one", {}},
        {"<p>unterminated <b attr=\"a>b\">bold", "", {"unterminated bold"}},
        {"<script>never closed <p>x</p>", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        auto page = PageText::read(c.html);
        EXPECT_EQ(page.title, c.title) << c.html;
        EXPECT_EQ(page.blocks, c.blocks) << c.html;
    }

    // The anchors differ in how their attributes are written: single-quoted, upper-case without
    // quotes, with no href, and with an href but no text.
    auto page = PageText::read("<p>See <a href='/a?x=1&amp;y=2'>the <b>docs</b></a>, "
                               "<A HREF=https://x.test/ TARGET=\"_BLANK\">sign in</A> or <a>nothing</a>"
                               "<a href=\"/empty\"></a></p>");
    EXPECT_EQ(page.blocks, Blocks{"See the docs, sign in or nothing"});
    // The last field turns true for the _BLANK target, whatever its case. An anchor without href
    // is still listed, with an empty address, and one without text takes its address as its text.
    std::vector<PageText::Link> links{{"the docs", "/a?x=1&y=2", false},
                                      {"sign in", "https://x.test/", true},
                                      {"nothing", "", false},
                                      {"/empty", "/empty", false}};
    EXPECT_EQ(page.links, links);

    using Kind = PageText::Part::Kind;
    // A run's second value is an index into page.links, so the order of the links matters here.
    // The link to /empty has index 3 but no run, since it put no text in the paragraph.
    const std::vector<PageText::Part> parts{{Kind::paragraph, 0,
                                             {{"See "}, {"the docs", 0}, {", "}, {"sign in", 1}, {" or "}, {"nothing", 2}}}};
    EXPECT_EQ(page.parts, parts) << "links stay inline, white space collapsed across the runs";

    // The item and the row are read without a list or table around them, and the text after the
    // closing pre tag starts a paragraph of its own. The level is 3 for the h3 and 0 for the other
    // kinds.
    auto kinds = PageText::read("<h3>  Title </h3><li>one</li><tr><td>a</td></tr><blockquote>q</blockquote><pre>p</pre>tail");
    std::vector<std::pair<Kind, int>> seen;
    for (const auto& part : kinds.parts) seen.push_back({part.kind, part.level});
    EXPECT_EQ(seen, (std::vector<std::pair<Kind, int>>{{Kind::heading, 3}, {Kind::item, 0}, {Kind::row, 0}, {Kind::quote, 0},
                                                       {Kind::preformatted, 0}, {Kind::paragraph, 0}}));
    EXPECT_EQ(kinds.blocks, (Blocks{"Title", "one", "a", "q", "p", "tail"}));

    // A row's cells stay apart, each with its own white space; empty cells leave no gap.
    auto table = PageText::read("<table><tr><th>Name</th><th> Link </th></tr>"
                                "<tr><td>one</td><td></td><td><a href='/1'>first</a> page</td></tr></table>");
    EXPECT_EQ(table.blocks, (Blocks{"Name | Link", "one | first page"}));
    // The third value numbers the cell within its row from 1, and 0 marks text outside a row. The
    // empty second cell still counts, so the link sits in cell 3 although the block's text shows
    // just two cells. The last run keeps its leading space because it follows the link in the same
    // cell.
    EXPECT_EQ(table.parts[1].runs, (std::vector<PageText::Run>{{"one", -1, 1}, {"first", 0, 3}, {" page", -1, 3}}));

    std::string many;
    // Each round adds one link, so the equality below holds just while maxLinks is at most 1000; a
    // higher cap needs more rounds.
    for (int i = 0; i < 1000; ++i) many += "<p>x</p><a href=/>y</a>";
    auto capped = PageText::read(many);
    EXPECT_EQ(capped.blocks.size(), PageText::maxBlocks);
    EXPECT_EQ(capped.links.size(), PageText::maxLinks);
    // Parts and blocks describe the same pieces of the page, so the cap has to stop both at the
    // same count.
    EXPECT_EQ(capped.parts.size(), capped.blocks.size());
}

TEST(PageText, PreformattedTextKeepsItsWhiteSpaceAndLineEnds) {
    struct Case {
        const char* html;
        Blocks blocks;
    };
    // Just one line end is dropped after the start tag, so the second of two survives, and CR LF
    // counts as one. CR LF and a lone CR both come out as \n. A div inside pre neither splits the
    // block nor doubles the line end before it, and a pre holding nothing but white space gives no
    // block.
    const Case cases[] = {
        // The line end after the start tag and the white space before the end tag are the source's.
        {"<pre>\nint main() {\n    return 0;\n}\n</pre>", {"int main() {\n    return 0;\n}"}},
        {"<pre>a  b\tc</pre><p>  d   e </p>", {"a  b\tc", "d e"}},
        {"<PRE>\r\none\r\ntwo\rthree</PRE>", {"one\ntwo\nthree"}},
        {"<pre>\n\nsecond line first</pre>", {"\nsecond line first"}},
        {"<pre>x &lt; y<br>z&nbsp;&nbsp;w</pre>", {"x < y\nz\u00a0\u00a0w"}},
        {"<pre><code>  if (a) {\n    b();\n  }</code></pre>", {"  if (a) {\n    b();\n  }"}},
        {"<pre>one\n<div>  two</div>\n</pre>after", {"one\n  two", "after"}},
        {"<pre>   \n  </pre><p>x</p>", {"x"}},
        {"<pre>never closed\n  indented", {"never closed\n  indented"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PageText::read(c.html).blocks, c.blocks) << c.html;

    // Links in preformatted text stay runs of their own, white space around them kept.
    auto page = PageText::read("<pre>see  <a href='/x'>the\n file</a>\n  done</pre>");
    using Kind = PageText::Part::Kind;
    // An assertion that stops the test, since parts[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(page.parts.size(), 1u);
    EXPECT_EQ(page.parts[0].kind, Kind::preformatted);
    EXPECT_EQ(page.parts[0].runs, (std::vector<PageText::Run>{{"see  ", -1, 0}, {"the\n file", 0, 0}, {"\n  done", -1, 0}}));
    // The link's own text is collapsed even here: the run keeps "the\n file" while the link says
    // "the file".
    EXPECT_EQ(page.links.at(0).text, "the file");
}

TEST(PageText, WhatThePageLoadsBesidesItself) {
    auto page = PageText::read("<link rel='icon' href='/i.ico'><LINK REL=\"Stylesheet\" HREF=\"/s.css\">"
                               "<script src='/a.js'></script><script>inline()</script><img src=\"p.png\"><img>"
                               "<iframe src='https://f.test/'></iframe><video src='/v.mp4'></video>");
    // Addresses come in page order, as written and not resolved. The icon link, the inline script,
    // the image without src and the video add nothing.
    EXPECT_EQ(page.resources, (std::vector<std::string>{"/s.css", "/a.js", "p.png", "https://f.test/"}));
    std::string many;
    for (int i = 0; i < 100; ++i) many += "<img src=x.png>";
    // Repeats are not merged: four addresses passed above, so the cap is at least 4, and one
    // address a hundred times still reaches it.
    EXPECT_EQ(PageText::read(many).resources.size(), PageText::maxResources);
}

TEST(PageText, WhereLinksLead) {
    struct Case {
        const char* base;
        const char* href;
        const char* url;
    };
    // An empty result means the link leads to no web page: a bare fragment, an empty href, another
    // scheme, or a base that is not http or https. A relative path replaces what follows the last
    // slash of the base's path, its query dropped first, so /dir/page?q=1 with next gives
    // /dir/next; an href that is just a query keeps /dir/page.
    const Case cases[] = {
        {"https://a.test/dir/page?q=1", "https://b.test/x", "https://b.test/x"},
        {"https://a.test/dir/page?q=1", "HTTP://b.test/x", "HTTP://b.test/x"},
        {"https://a.test/dir/page?q=1", "//c.test/y", "https://c.test/y"},
        {"https://a.test/dir/page?q=1", "/root", "https://a.test/root"},
        {"https://a.test/dir/page?q=1", "next", "https://a.test/dir/next"},
        {"https://a.test/dir/page?q=1", "?p=2", "https://a.test/dir/page?p=2"},
        {"https://a.test:8443", "login", "https://a.test:8443/login"},
        {"https://a.test?x", "login", "https://a.test/login"},
        {"https://a.test/dir/page", "  spaced  ", "https://a.test/dir/spaced"},
        {"https://a.test/", "#top", ""},
        {"https://a.test/", "", ""},
        {"https://a.test/", "javascript:alert(1)", ""},
        {"https://a.test/", "mailto:x@y.test", ""},
        {"https://a.test/", "file:///etc/passwd", ""},
        {"https://a.test/", "http:no-slashes", ""},
        {"about:blank", "next", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PageText::resolve(c.base, c.href), c.url) << c.base << " + " << c.href;
}

}  // namespace
}  // namespace vorn::test
