// Staged attachments as values: kinds by extension, outbox names and chip titles.
#include "VornCore/messages/Attachments.h"

#include <gtest/gtest.h>

using namespace vorn;
using Kind = MessagesProvider::Media::Kind;

TEST(Attachments, KindsNamesAndChips) {
    // The extension is looked for in the last path component only and without regard to case. A
    // leading dot, as in ".hidden", does not start one.
    const std::vector<std::pair<std::string, Kind>> kinds = {
        {"/a/b.PNG", Kind::image}, {"x.jpeg", Kind::image}, {"clip.MOV", Kind::video}, {"v.webm", Kind::video},
        {"memo.m4a", Kind::audio}, {"doc.pdf", Kind::file}, {"noext", Kind::file}, {"/dir.png/file", Kind::file},
        {".hidden", Kind::file},
    };
    for (const auto& [path, kind] : kinds) EXPECT_EQ(Attachments::kindOf(path), kind) << path;
    // The given stem replaces the file's name, and the extension keeps its capitals.
    EXPECT_EQ(Attachments::outboxName("U", "/x/Photo.JPG"), "U.JPG");
    // Without an extension the dot remains.
    EXPECT_EQ(Attachments::outboxName("U", "/x/README"), "U.");
    // The index counts from 0, the shown number from 1.
    EXPECT_EQ(Attachments::chipTitle("/o/a.mov", 0), "\U0001F39E attachment 1  \u2715");
    EXPECT_EQ(Attachments::chipTitle("/o/a.png", 2), "\U0001F5BC attachment 3  \u2715");
}
