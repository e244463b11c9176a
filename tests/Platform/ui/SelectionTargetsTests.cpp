// How the pasteboard's types travel on X selections: target names both ways, Latin-1 STRING, and
// text/uri-list read from other programs (which may send anything).
#include <gtest/gtest.h>

#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SelectionTargets.h"
#include "Platform/ui/UriList.h"

namespace vorn {
namespace {

TEST(UriList, ReadsListsAsProgramsWriteThemAndRefusesWhatIsNoList) {
    struct Case {
        std::string bytes;
        std::vector<std::string> uris;
        std::string refusal;  // part of the error, empty: parsed
    };
    const std::vector<Case> cases = {
        {"file:///a\r\nfile:///b%20c\r\n", {"file:///a", "file:///b%20c"}, ""},
        {"file:///a\nfile:///b", {"file:///a", "file:///b"}, ""},  // bare LF, no last line end
        {"# dragged from a file manager\r\n\r\n  file:///x  \r\n", {"file:///x"}, ""},
        {"https://example.org/a?b#c\r\n", {"https://example.org/a?b#c"}, ""},
        {"", {}, ""},
        {"file:///a\r\n/home/user/plain-path\r\n", {}, "line 2"},
        {":no-scheme\r\n", {}, "line 1"},
        {"1http://x\r\n", {}, "line 1"},
        {std::string("file:///a\0b", 11), {}, "NUL"},
    };
    for (const auto& c : cases) {
        auto parsed = UriList::parse(c.bytes);
        // An empty refusal marks a case that must parse. For the others only part of the message
        // is compared, so its wording can change as long as it still names the line or the cause.
        if (c.refusal.empty()) {
            ASSERT_TRUE(parsed) << c.bytes << ": " << parsed.error();
            EXPECT_EQ(*parsed, c.uris) << c.bytes;
        } else {
            ASSERT_FALSE(parsed) << c.bytes;
            EXPECT_NE(parsed.error().find(c.refusal), std::string::npos) << parsed.error();
        }
    }
    // Writing is stricter than reading: each entry ends in CR LF, the last one too.
    EXPECT_EQ(UriList::format({"file:///a", "file:///b"}), "file:///a\r\nfile:///b\r\n");
}

TEST(SelectionTargets, ThePasteboardAnswersEachTargetInItsOwnForm) {
    Pasteboard board("targets");
    board.setString("caf\xC3\xA9 \xE2\x9C\x93");  // "café ✓"
    board.setFileURLs({"/tmp/a b.txt", "/srv/x"});
    // Lets reply fetch the data by pasteboard type, so the conversion needs no knowledge of the
    // pasteboard itself.
    auto data = [&](const std::string& type) { return board.data(type); };
    struct Case {
        std::string target, type, bytes;
    };
    // The type in a reply may differ from the target asked for: TEXT leaves the encoding to the
    // owner, and the answer says UTF8_STRING. For STRING the two bytes of é become the single byte
    // E9, and the three bytes of the check mark become one question mark.
    const std::vector<Case> cases = {
        {"UTF8_STRING", "UTF8_STRING", "caf\xC3\xA9 \xE2\x9C\x93"},
        {"text/plain;charset=utf-8", "text/plain;charset=utf-8", "caf\xC3\xA9 \xE2\x9C\x93"},
        {"TEXT", "UTF8_STRING", "caf\xC3\xA9 \xE2\x9C\x93"},
        // Latin-1 has é but no check mark.
        {"STRING", "STRING", "caf\xE9 ?"},
        {"text/uri-list", "text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///srv/x\r\n"},
    };
    for (const auto& c : cases) {
        auto reply = SelectionTargets::reply(c.target, data);
        ASSERT_TRUE(reply) << c.target;
        EXPECT_EQ(reply->type, c.type) << c.target;
        EXPECT_EQ(reply->bytes, c.bytes) << c.target;
    }
    EXPECT_FALSE(SelectionTargets::reply("image/png", data)) << "no picture on the pasteboard";
    EXPECT_FALSE(SelectionTargets::reply("application/x-unknown", data));

    // The offer is built from the types the board really holds, so a program is not invited to ask
    // for a picture that reply would refuse.
    const auto offered = SelectionTargets::offered(board.types());
    for (const char* target : {"UTF8_STRING", "STRING", "text/uri-list"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end()) << target;
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "image/png"), offered.end());
}

TEST(SelectionTargets, WhatAnotherProgramOffersBecomesPasteboardData) {
    // One text target is asked for, the best one offered.
    EXPECT_EQ(SelectionTargets::wanted({"TIMESTAMP", "STRING", "UTF8_STRING", "TARGETS"}),
              (std::vector<std::string>{"UTF8_STRING"}));
    // Files and pictures are asked for alongside the text, and STRING is taken when no UTF-8
    // target is offered.
    EXPECT_EQ(SelectionTargets::wanted({"STRING", "text/uri-list", "image/png"}),
              (std::vector<std::string>{"STRING", "text/uri-list", "image/png"}));
    EXPECT_TRUE(SelectionTargets::wanted({"TARGETS", "application/x-foo"}).empty());

    struct Case {
        std::string target, bytes, type, data;
    };
    // A URI list becomes one of two types. If it holds file URIs, those are kept, joined by line
    // feeds, and the web address between them is dropped. If it holds none, the first address
    // alone becomes a URL.
    const std::vector<Case> cases = {
        {"UTF8_STRING", "\xE2\x9C\x93 done", PasteboardType::string, "\xE2\x9C\x93 done"},
        {"STRING", "caf\xE9", PasteboardType::string, "caf\xC3\xA9"},
        {"text/uri-list", "# c\r\nfile:///a%20b\r\nhttps://x.org\r\nfile:///c\r\n", PasteboardType::fileURL,
         "file:///a%20b\nfile:///c"},
        {"text/uri-list", "https://x.org/p\r\nhttps://y.org\r\n", PasteboardType::URL, "https://x.org/p"},
    };
    for (const auto& c : cases) {
        auto item = SelectionTargets::item(c.target, c.bytes);
        ASSERT_TRUE(item) << c.target << ": " << item.error();
        EXPECT_EQ(item->first, c.type) << c.bytes;
        EXPECT_EQ(item->second, c.data) << c.bytes;
    }
    // The file list lands where the pasteboard's readers find it.
    Pasteboard board("dropped");
    auto files = SelectionTargets::item("text/uri-list", "file:///tmp/a%20b.txt\r\nfile://localhost/srv/x\r\n");
    ASSERT_TRUE(files);
    // The item is a pair of type and data, while setData takes the data first. Reading the paths
    // back decodes %20 to a blank and drops the localhost host name.
    board.setData(files->second, files->first);
    EXPECT_EQ(board.fileURLPaths(), (std::vector<std::string>{"/tmp/a b.txt", "/srv/x"}));

    // Three ways to get nothing: a line that is no URI, a list with only a comment, and a target
    // that is not known.
    for (auto [target, bytes] : {std::pair{"text/uri-list", "no uri here\r\n"}, std::pair{"text/uri-list", "# only\r\n"},
                                 std::pair{"application/x-foo", "x"}})
        EXPECT_FALSE(SelectionTargets::item(target, bytes)) << target << " " << bytes;
}

TEST(SelectionTargets, Latin1AndUtf8ConvertBothWaysWithoutBreakingOnBadBytes) {
    // Holds the bytes 1 to 255. Those from 128 up take two bytes in UTF-8, so the middle form has
    // 127 + 256 = 383 bytes before it is turned back.
    const std::string all = [] {
        std::string s;
        for (int c = 1; c < 256; ++c) s += char(c);
        return s;
    }();
    EXPECT_EQ(SelectionTargets::latin1FromUtf8(SelectionTargets::utf8FromLatin1(all)), all);
    // A cut sequence, a stray continuation byte and a four-byte character each become one '?'.
    EXPECT_EQ(SelectionTargets::latin1FromUtf8("a\xC3"), "a?");
    // The z after the bad byte survives: only the byte that cannot be read is replaced, and
    // reading goes on right behind it.
    EXPECT_EQ(SelectionTargets::latin1FromUtf8("\x80z"), "?z");
    EXPECT_EQ(SelectionTargets::latin1FromUtf8("\xF0\x9F\x98\x80!"), "?!");
}

}  // namespace
}  // namespace vorn
