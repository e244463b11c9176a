/*
 * Checks how a review note is tied to a line of a file and how a batch of notes becomes one
 * message. The location tests go from plain text to a file that may not have been read, and their
 * results (a line, a removed line, an ambiguous count, not found) are the values the message test
 * formats. The expected strings fix the message byte for byte, spaces included.
 */
#include <gtest/gtest.h>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/Review.h"

namespace vorn {
namespace {

using Review::Op;
using Review::Where;

TEST(Review, LocatesLinesInContent) {
    const std::string content = "int main() {\n\treturn 0;\n}\n  x  \n\n}\n";
    EXPECT_EQ(Review::locateIn("    return 0;", Op::add, content), Where::line(2));
    EXPECT_EQ(Review::locateIn("return 0;", Op::ctx, content), Where::line(2));
    EXPECT_EQ(Review::locateIn("return 0;", Op::del, content), Where::deleted());
    EXPECT_EQ(Review::locateIn("}", Op::add, content), Where::ambiguous(2));
    EXPECT_EQ(Review::locateIn(" \t ", Op::add, content), Where::notFound());
    EXPECT_EQ(Review::locateIn("missing", Op::add, content), Where::notFound());
    // A carriage return is not trimmed as a blank: "a" differs from "a\r", and the note has to
    // carry the "\r" to match.
    EXPECT_EQ(Review::locateIn("a", Op::add, "a\r\nb\r\n"), Where::notFound());
    EXPECT_EQ(Review::locateIn("a\r", Op::add, "a\r\nb\r\n"), Where::line(1));
    // The composed and the decomposed spelling of the accent count as equal, so a plain byte
    // comparison would fail here.
    EXPECT_EQ(Review::locateIn("caf\u00e9", Op::add, "cafe\u0301\n"), Where::line(1));
}

TEST(Review, LocatesInAFileOnlyWhenItWasReadAsText) {
    const std::optional<std::string> unread;
    EXPECT_EQ(Review::locateInFile("two", Op::add, std::string("one\ntwo\n")), Where::line(2));
    EXPECT_EQ(Review::locateInFile("two", Op::del, unread), Where::deleted());
    EXPECT_EQ(Review::locateInFile("two", Op::add, unread), Where::notFound());
    // One invalid UTF-8 byte makes the whole file unsearchable, although "two" is its first line.
    EXPECT_EQ(Review::locateInFile("two", Op::add, std::string("two\n\xff\n")), Where::notFound());
}

TEST(Review, MessageForTheAgent) {
    std::vector<Review::Note> notes = {
        {"src/a", Op::add, "  x  ", Where::line(12), "why"},
        {"src/b", Op::ctx, "y", Where::ambiguous(3), "two\nlines"},
        {"src/c", Op::del, "z", Where::deleted(), ""},
        {"src/d", Op::add, "w", Where::notFound(), "gone?"},
    };
    // Quoted text is trimmed, a context line gets a blank where the sign would be, and further
    // lines of a comment are indented by three spaces. An empty comment still leaves its
    // three-space indent, and nothing follows the last note.
    EXPECT_EQ(Review::message(notes, "Ada"),
              "Review notes on your edits (from Ada, via Vorn):"
              "\n\n1. src/a:12\n   > + x\n   why"
              "\n\n2. src/b (line unknown \u2014 the text now appears 3\u00D7)\n   >   y\n   two\n   lines"
              "\n\n3. src/c (a removed line)\n   > \u2212 z\n   "
              "\n\n4. src/d (line unknown \u2014 not in the file now)\n   > + w\n   gone?");
    EXPECT_EQ(Review::message({}, "Ada"), "Review notes on your edits (from Ada, via Vorn):");
}

}  // namespace
}  // namespace vorn
