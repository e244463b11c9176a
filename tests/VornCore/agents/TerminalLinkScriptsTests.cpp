// The AppleScript texts of the terminal links: literals, byte expressions, and the eight scripts as
// golden files (VORN_UPDATE_GOLDEN=1 rewrites them after a deliberate change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "VornCore/agents/TerminalLinkScripts.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(TerminalLinkScripts, QuotesAndExpressions) {
    struct Case {
        std::string got, want;
    };
    // The byte expression keeps runs of printable ASCII in quotes and joins them with & to a
    // character id for each other byte. Quote and backslash, 34 and 92, also go by number, so a
    // quoted run never needs escaping. UTF-8 is not decoded: 195 and 169 stay two bytes. No bytes
    // at all give an empty literal, since an empty expression would not compile.
    const Case cases[] = {
        {TerminalLink::Q("plain"), "\"plain\""},
        // The backslash is doubled first; the one added for the quote is not doubled again.
        {TerminalLink::Q("a\\b\"c"), "\"a\\\\b\\\"c\""},
        {TerminalLink::expr({}), "\"\""},
        {TerminalLink::expr(bytes("ab")), "\"ab\""},
        {TerminalLink::expr({27, '[', 'A'}), "(character id 27) & \"[A\""},
        {TerminalLink::expr(bytes("\"")), "(character id 34)"},
        {TerminalLink::expr({195, 169}), "(character id 195) & (character id 169)"},
        {TerminalLink::expr(bytes("a\\b\r")), "\"a\" & (character id 92) & \"b\" & (character id 13)"},
        {TerminalLink::expr({127}), "(character id 127)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TerminalLinkScripts, OnlyTerminalHostsHaveScripts) {
    // A holder session and an unknown host have no scriptable window, so all four builders must
    // return nothing.
    for (const auto& host : {AgentHost::holder("0a1b2c3d"), AgentHost::other("zsh")}) {
        EXPECT_FALSE(TerminalLink::screenScript(host));
        EXPECT_FALSE(TerminalLink::script(host, "x"));
        EXPECT_FALSE(TerminalLink::keysScript(host, bytes("x")));
        EXPECT_FALSE(TerminalLink::closeScript(host));
    }
}

TEST(TerminalLinkScripts, MatchGoldenFiles) {
    const auto terminal = AgentHost::terminal("/dev/ttys004");
    const auto iterm = AgentHost::iterm("/dev/ttys005");
    // The inputs contain quotes, a backslash and control bytes, so the golden files also pin how
    // the escaping looks inside a whole script.
    const std::pair<std::string, std::optional<std::string>> scripts[] = {
        {"terminal-screen", TerminalLink::screenScript(terminal)},
        {"iterm-screen", TerminalLink::screenScript(iterm)},
        {"terminal-send", TerminalLink::script(terminal, "say \"hi\" \\ there")},
        {"iterm-send", TerminalLink::script(iterm, "/exit")},
        {"terminal-keys", TerminalLink::keysScript(terminal, {27, '[', 'B', '\r'})},
        {"iterm-keys", TerminalLink::keysScript(iterm, bytes("y\"es"))},
        {"terminal-close", TerminalLink::closeScript(terminal)},
        {"iterm-close", TerminalLink::closeScript(iterm)},
    };
    const std::string folder = std::string(VORN_SOURCE_DIR) + "/tests/golden/terminal-link/";
    // Only the variable's presence counts; setting it to 0 also rewrites the files.
    bool update = std::getenv("VORN_UPDATE_GOLDEN") != nullptr;
    for (const auto& [name, text] : scripts) {
        ASSERT_TRUE(text) << name;
        const std::string path = folder + name + ".applescript";
        // The temporary stream closes at the end of this statement, so the read below sees the new
        // text and an update run passes. The folder must already exist, because opening a file
        // creates no directories.
        if (update) std::ofstream(path, std::ios::binary) << *text;
        std::ifstream in(path, std::ios::binary);
        std::stringstream golden;
        // A golden file that cannot be opened leaves this empty, so the comparison fails instead
        // of passing unnoticed.
        golden << in.rdbuf();
        EXPECT_EQ(*text, golden.str()) << name;
    }
}

}  // namespace
}  // namespace vorn
