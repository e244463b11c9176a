// The remote lobby's readers and texts: list answers, row states, transcript replies, badges, host
// names and the attach command's refusal of ids that are not holder ids.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "VornCore/agents/RemoteLobbyRules.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using nlohmann::json;
using namespace RemoteLobbyRules;

TEST(RemoteLobbyRules, ParseRowsAndCounts) {
    // Of four elements, one is dead because holder_alive is false and one is dropped for lack of
    // an id, which leaves two rows. The text "yes" isn't false, so that row stays.
    auto parsed = parse(R"([{"id":"0a1b2c3d","crew":null,"source":null,"pid":42,"lane":"agent","cwd":"/w","state":"idle"},
                            {"id":"dead0001","holder_alive":false},
                            {"crew":"no id"},
                            {"id":"00000003","holder_alive":"yes","agent_state":"WAITING"}])",
                       "jo-mbp", {{"42", "busy"}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->raw, 4);
    EXPECT_EQ(parsed->dead, 1);
    ASSERT_EQ(parsed->rows.size(), 2u);
    // The status map is keyed by the pid as text: 42 finds busy, which reads as working and
    // overrides the row's own idle.
    EXPECT_EQ(parsed->rows[0], (Listed{"jo-mbp", "jo-mbp", "0a1b2c3d", "agent", "agent", "working", "agent", 42, "/w"}));
    EXPECT_EQ(parsed->rows[1].state, "idle");  // waiting on a raw lane
    EXPECT_EQ(parsed->rows[1].lane, "raw");

    // The answer may also be an object that wraps the sessions and names its machine; that name is
    // then used instead of the host passed in.
    auto server = parse(R"({"machine":"Studio","sessions":[{"id":"0a1b2c3d","pid":7}]})", "studio", {});
    ASSERT_TRUE(server);
    EXPECT_EQ(server->rows.at(0).machine, "Studio");
    EXPECT_EQ(server->rows.at(0).agent, "agent");

    auto empty = parse("[]", "h", {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->raw, 0);
    EXPECT_TRUE(empty->rows.empty());
}

TEST(RemoteLobbyRules, ParseFailures) {
    struct Case {
        std::string bytes, want;
    };
    // An error sent as JSON is passed on word for word. Other unusable answers are quoted after
    // not JSON, cut to 80 characters, and this includes a valid array whose elements aren't
    // objects.
    const Case cases[] = {
        {R"({"error":"not allowed"})", "not allowed"},
        {"[1,2]", "not JSON: [1,2]"},
        {"bash: quon-hold: command not found", "not JSON: bash: quon-hold: command not found"},
        {std::string(100, 'x'), "not JSON: " + std::string(80, 'x')},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.bytes, "h", {});
        ASSERT_FALSE(parsed) << c.bytes;
        EXPECT_EQ(parsed.error(), c.want);
    }
}

TEST(RemoteLobbyRules, StateTable) {
    struct Case {
        json row;
        std::optional<std::string> claude;
        std::string want;
    };
    // Waiting counts on an agent lane but reads as idle on a raw one. An agent_state that isn't
    // text is passed over in favour of state, words are lower-cased, and a row that tells nothing
    // is idle.
    const Case cases[] = {
        {json::object(), "busy", "working"},
        {json::object(), "waiting", "waiting"},
        {json::object(), "", "idle"},
        {{{"agent_state", "WAITING"}, {"lane", "raw"}}, std::nullopt, "idle"},
        {{{"agent_state", "WAITING"}, {"lane", "agent"}}, std::nullopt, "waiting"},
        {{{"state", "Exited"}}, std::nullopt, "exited"},
        {{{"agent_state", 3}, {"state", "working"}}, std::nullopt, "working"},
        {json::object(), std::nullopt, "idle"},
    };
    for (const auto& c : cases) EXPECT_EQ(state(c.row, c.claude), c.want) << c.row.dump();
}

TEST(RemoteLobbyRules, SplitListOutput) {
    // The list answer and the status map arrive as one output, with the map on the last line. The
    // blank line between them belongs to neither.
    auto [answer, status] = splitListOutput("[]\n\n{\"12\":\"busy\",\"13\":\"\"}\n");
    EXPECT_EQ(answer, "[]");
    EXPECT_EQ(status, (StatusMap{{"12", "busy"}, {"13", ""}}));
    // A status that is null gives an empty map, whereas the empty text for 13 above is kept as a
    // value.
    EXPECT_TRUE(splitListOutput("[]\n{\"12\":null}").second.empty());
    EXPECT_TRUE(splitListOutput("[]").second.empty());
}

TEST(RemoteLobbyRules, TranscriptReplies) {
    const std::string record = R"({"pid":12,"sessionId":"s-1","cwd":"/w"})";
    // A reply is a record line, a size line and then the text. White space around the size is
    // trimmed, while the text is kept as it came, including a last line without a newline. The
    // size is a reported number and isn't compared with the length of the text, 12 bytes here
    // against 123.
    auto ok = readTranscriptReply(record + "\n 123\t\n{\"a\":1}\ntail");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size, 123u);
    EXPECT_EQ(ok->record.sessionId, "s-1");
    EXPECT_EQ(ok->text, "{\"a\":1}\ntail");
    struct Case {
        std::string reply, want;
    };
    // A record with nothing after it counts as empty. The size line has to be digits and must end
    // in a newline, since 12 without one may be a number cut short. The record must be an object
    // whose pid is a number.
    const Case bad[] = {
        {"", "empty reply"},
        {record, "empty reply"},
        {record + "\nabc\n", "bad transcript reply"},
        {record + "\n12", "bad transcript reply"},
        {"{\"pid\":\"12\",\"sessionId\":\"s\"}\n1\n", "bad transcript reply"},
        {"[]\n1\n", "bad transcript reply"},
        {record + "\n-1\n", "bad transcript reply"},
    };
    for (const auto& c : bad) {
        auto r = readTranscriptReply(c.reply);
        ASSERT_FALSE(r) << c.reply;
        EXPECT_EQ(r.error(), c.want) << c.reply;
    }
}

TEST(RemoteLobbyRules, ShortLabels) {
    // The first part of the host name is used, and known machine words are looked for at its end,
    // so jo-mbp gives MBP but jo-mbp-old falls back to its first word. A trailing number doesn't
    // hide the machine, as macbook-air-2 shows, and a leading dot is skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"jo-mbp.tail1234.ts.net", "MBP"}, {"Jo-MacBook-Pro", "MBP"}, {"mbp", "MBP"},
        {"macbook-air-2", "MBA"},          {"office-mini", "MINI"},  {"studio", "STUDIO"},
        {"build-box", "BUILD"},            {"jo-mbp-old", "JO"},     {".hidden.x", "HIDDEN"},
    };
    for (const auto& [host, want] : cases) EXPECT_EQ(shortLabel(host), want) << host;
}

TEST(RemoteLobbyRules, HostNamesAndIds) {
    for (const char* good : {"jo-mbp", "studio.tail1234.ts.net", "10.0.0.5", "A"}) EXPECT_TRUE(isHostName(good)) << good;
    // A name that starts with a dash would be read by ssh as an option, and a trailing newline
    // must fail too, not be trimmed away.
    for (const char* bad : {"", "-oProxyCommand=touch x", ".x", "a b", "a;b", "h\n", "user@host"})
        EXPECT_FALSE(isHostName(bad)) << bad;
    EXPECT_TRUE(remoteAttach("0a1b2c3d"));
    EXPECT_TRUE(remoteAttach("ABCDEF0123456789"));
    // The id becomes part of a command line for another machine's shell, so anything but hex
    // digits is refused, as are an empty id and one of 17 digits.
    for (const char* bad : {"$(touch x)", "", "0a1b2c3d0a1b2c3d0", "0a1b'", "../x"}) {
        auto r = remoteAttach(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_NE(r.error().find("not a session id"), std::string::npos);
    }
    EXPECT_EQ(json::parse(attachLine("0a1b2c3d")), (json{{"op", "attach"}, {"id", "0a1b2c3d"}}));
    // The id here needs JSON escaping, and the newline that ends the line must still come last.
    EXPECT_EQ(attachLine("x\"y").back(), '\n');
}

// The attach command as ssh runs it on the other machine, kept as a golden file
// (VORN_UPDATE_GOLDEN=1 rewrites it after a deliberate change).
TEST(RemoteLobbyRules, RemoteAttachGolden) {
    auto command = remoteAttach("0a1b2c3d");
    ASSERT_TRUE(command);
    const std::string path = std::string(VORN_SOURCE_DIR) + "/tests/golden/remote-lobby/remote-attach.sh";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the same file is opened for reading below.
    if (std::getenv("VORN_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << *command << "\n";
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    // The file ends in a newline that the command itself lacks. If the file can't be read the text
    // is empty and the comparison fails.
    EXPECT_EQ(*command + "\n", golden.str());
}

TEST(RemoteLobbyRules, SshFailureTexts) {
    // The last line that isn't blank is taken, which passes over the warning before it. A refused
    // key becomes a hint naming the host, and with no text at all the exit code is reported.
    EXPECT_EQ(sshFailure(255, "\nwarning: x\nssh: Could not resolve hostname h: Name\n\n", "h"),
              "ssh: Could not resolve hostname h: Name");
    EXPECT_EQ(sshFailure(255, "jo@h: Permission denied (publickey).", "h"), "no key accepted — `ssh-copy-id h` once");
    EXPECT_EQ(sshFailure(3, "  \n", "h"), "exit 3");
}

TEST(RemoteLobbyRules, SshOptionsUseThePrivateFolder) {
    auto options = sshOptions("/tmp/vorn-ssh-501");
    ASSERT_EQ(options.size(), 12u);
    // The folder passed in holds the control socket, and ssh expands %C to a hash of the
    // connection, which keeps the path short and separate for different targets.
    EXPECT_EQ(options.back(), "ControlPath=/tmp/vorn-ssh-501/%C");
    // Batch mode stops ssh from asking for a password, which would otherwise leave a call waiting
    // for input.
    EXPECT_EQ(options[1], "BatchMode=yes");
}

}  // namespace
}  // namespace vorn
