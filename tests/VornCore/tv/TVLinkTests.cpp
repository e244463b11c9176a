// Video links into targets, and the new-file kinds and free names of the files drawer.
#include <gtest/gtest.h>

#include "VornCore/files/ProjectTree.h"
#include "VornCore/tv/TVLink.h"

namespace vorn {
namespace {

using TVLink::Target;

TEST(TVLink, LinkParsingTable) {
    const std::string id = "dQw4w9WgXcQ";
    const std::string list = "PLabcdefghijkl";
    struct Case {
        std::string text;
        bool bareID;
        std::optional<Target> want;
    };
    const Case cases[] = {
        {id, true, Target{id, std::nullopt, 0}},
        {id, false, std::nullopt},
        {"  " + id + "\n", true, Target{id, std::nullopt, 0}},
        {"dQw4w9WgXc", true, std::nullopt},
        {"dQw4w9WgXcQQ", true, std::nullopt},
        {"dQw4w9WgX.Q", true, std::nullopt},
        {"look at https://www.youtube.com/watch?v=" + id + "&t=1m30s now", false, Target{id, std::nullopt, 90}},
        {"<https://youtu.be/" + id + "?v=AAAAAAAAAAA&start=90>", false, Target{id, std::nullopt, 90}},
        {"(youtube.com/shorts/" + id + "),", false, Target{id, std::nullopt, 0}},
        {"m.youtube.com/embed/" + id, false, Target{id, std::nullopt, 0}},
        {"YOUTUBE.COM/watch?v=" + id, false, Target{id, std::nullopt, 0}},
        {"https://WWW.YouTube.com/Shorts/" + id, false, std::nullopt},
        {"example.com/watch?v=" + id, false, std::nullopt},
        {"https://example.com/watch?v=" + id, false, std::nullopt},
        {"https://www.youtube.com/watch", false, std::nullopt},
        {"https://youtube.com/playlist?list=" + list, false, Target{std::nullopt, list, 0}},
        {"https://youtube.com/playlist?list=PLabcdefghi", false, std::nullopt},
        {"https://youtube.com/watch?v=" + id + "&list=" + list + "&t=1H2M3S", false, Target{id, list, 3723}},
        {"https://youtube.com/watch?v=" + id + "&t=abc&start=90", false, Target{id, std::nullopt, 0}},
        {"https://youtube.com/watch?v=" + id + "&v=AAAAAAAAAAA", false, Target{id, std::nullopt, 0}},
        {"https://youtu.be/" + id + " https://youtu.be/AAAAAAAAAAA", false, Target{id, std::nullopt, 0}},
        // Playlist bounds: 11 and 65 characters are no list, 12 and 64 are.
        {"https://youtube.com/playlist?list=" + std::string(11, 'P'), false, std::nullopt},
        {"https://youtube.com/playlist?list=" + std::string(12, 'P'), false, Target{std::nullopt, std::string(12, 'P'), 0}},
        {"https://youtube.com/playlist?list=" + std::string(64, 'P'), false, Target{std::nullopt, std::string(64, 'P'), 0}},
        {"https://youtube.com/playlist?list=" + std::string(65, 'P'), false, std::nullopt},
        {"https://youtube.com/watch?v=" + id + "&t=0&start=90", false, Target{id, std::nullopt, 0}},
        {"https://music.youtube.com/watch?v=" + id, false, Target{id, std::nullopt, 0}},
        {"https://www.youtube-nocookie.com/embed/" + id + "?start=12", false, Target{id, std::nullopt, 12}},
        {"ftp://youtu.be/" + id, false, Target{id, std::nullopt, 0}},
        {"https://youtu.be/" + id + "\xc3\xa9", false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TVLink::parse(c.text, c.bareID), c.want) << c.text;
}

TEST(TVLink, StartTimesWatchAddressesAndLabels) {
    const std::pair<const char*, int64_t> times[] = {{"90", 90}, {"90s", 90}, {"1m30s", 90}, {"1h", 3600},
                                                     {"1H2M3S", 3723}, {"-5", 0}, {"1:30", 0}, {"1m30", 60},
                                                     {"abc", 0}, {"s", 0},
                                                     {"2562047788015216h", 0}, {"2562047788015215h", 9223372036854774000}, {"9223372036854775807s1s", 0},
                                                     {"9223372036854775806s1s", INT64_MAX}, {"99999999999999999999", 0}};
    for (const auto& [text, want] : times) EXPECT_EQ(TVLink::seconds(text), want) << text;
    Target plain{"dQw4w9WgXcQ", std::nullopt, 0};
    EXPECT_EQ(plain.watchURL(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    Target both{"dQw4w9WgXcQ", "PLabcdefghijkl", 75};
    EXPECT_EQ(both.watchURL(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabcdefghijkl&t=75s");
    EXPECT_EQ(both.label(), "dQw4w9WgXcQ");
    Target playlist{std::nullopt, "PLabcdefghijkl", 9};
    EXPECT_EQ(playlist.watchURL(), "https://www.youtube.com/playlist?list=PLabcdefghijkl");
    EXPECT_EQ(playlist.label(), "PLAYLIST PLabcdefgh");
    EXPECT_EQ(Target{}.watchURL(), std::nullopt);
    EXPECT_EQ(Target{}.label(), "?");
}

TEST(RingFilesVerbs, FileKindsAndFreeNames) {
    ASSERT_EQ(ProjectTree::kinds().size(), 5u);
    EXPECT_EQ(ProjectTree::kindRow("sh").body, "#!/bin/sh\n");
    EXPECT_EQ(ProjectTree::kindRow("pdf").kind, "txt");
    EXPECT_EQ(ProjectTree::untitled("md", {}), "untitled.md");
    EXPECT_EQ(ProjectTree::untitled("md", {"untitled.md", "untitled 2.md"}), "untitled 3.md");
    EXPECT_EQ(ProjectTree::untitled("", {"untitled"}), "untitled 2");
    EXPECT_EQ(ProjectTree::freeName("notes.md", {}), "notes.md");
    EXPECT_EQ(ProjectTree::freeName("notes.md", {"notes.md"}), "notes 2.md");
    EXPECT_EQ(ProjectTree::freeName("a.tar.gz", {"a.tar.gz"}), "a.tar 2.gz");
    EXPECT_EQ(ProjectTree::freeName("Makefile", {"Makefile"}), "Makefile 2");
    EXPECT_EQ(ProjectTree::freeName(".env", {".env"}), ".env 2");
}

}  // namespace
}  // namespace vorn
