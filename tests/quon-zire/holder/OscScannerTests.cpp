/*
 * Feeds terminal output to a scanner and compares the bells, notifications and other OSC codes it
 * reports. The same text is scanned whole and in small pieces, because a sequence may be split
 * between two reads at any byte and the result must not change.
 */
#include <gtest/gtest.h>

#include "quon-zire/holder/OscScanner.h"

namespace quon {
namespace {

std::vector<TerminalSignal> scan_in_pieces(const std::string& text, std::size_t piece) {
    // One scanner serves all the pieces: it has to remember a half-read sequence from one call to
    // the next.
    OscScanner scanner;
    std::vector<TerminalSignal> all;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        std::string part = text.substr(at, piece);
        auto found = scanner.scan(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

TEST(OscScanner, FindsBellsAndOscSequencesWhereverReadsSplitThem) {
    using S = TerminalSignal;
    struct Case {
        std::string output;
        std::vector<S> expected;
    };
    // A BEL that ends an OSC is not also counted as a bell. "9;4;..." is reported as a plain OSC 9
    // rather than a notification, and an OSC without a number gets -1.
    std::vector<Case> cases = {
        {"plain text\r\n", {}},
        {"a\ab\a", {S::bell(), S::bell()}},
        {"\x1b]9;done\a", {S::notify(9, "done")}},
        {"\x1b]99;hi\x1b\\", {S::notify(99, "hi")}},
        {"\x1b]777;notify;T;B\x1b\\x\a", {S::notify(777, "T;B"), S::bell()}},
        {"\x1b]9;4;1;50\a", {S::osc(9)}},
        {"\x1b]0;title\a", {S::osc(0)}},
        {"\x1b]title\a", {S::osc(-1)}},
        {"\x1b\x1b]9;x\a", {S::notify(9, "x")}},          // ESC ESC ] still opens an OSC
        {"\x1b[31m\a", {S::bell()}},                        // a CSI is not an OSC; the BEL counts
        {"\x1b]9;a\x1b" "b\a", {S::notify(9, "a\x1b" "b")}},  // ESC not followed by \ stays in the text
    };
    for (const auto& c : cases) {
        // Size 1 parts every ESC from the byte after it; the last size passes the whole text in
        // one call.
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.output.size() + 1})
            EXPECT_EQ(scan_in_pieces(c.output, piece), c.expected) << c.output << " in pieces of " << piece;
    }
}

TEST(OscScanner, KeepsOnlyTheFirst4096PayloadBytes) {
    std::string text = "\x1b]9;" + std::string(5000, 'y') + "\a";
    auto found = scan_in_pieces(text, 700);
    ASSERT_EQ(found.size(), 1u);
    // The limit counts the "9;" too, which leaves 4094 bytes of text. With reads of 700 bytes the
    // limit falls inside the sixth read.
    EXPECT_EQ(found[0], TerminalSignal::notify(9, std::string(4096 - 2, 'y')));
}

}  // namespace
}  // namespace quon
