/*
 * Covers the way from a user's settings to a vendor process: which program to run, which MCP
 * config to pass, the exact argument list, and which session ids may be resumed. The environment
 * overrides are tested first for program and config, then the lookup through a login shell that
 * applies when no override is set. Fake shells and files live in temporary directories, and the
 * variables are changed through scoped objects, so the order and nesting of those scopes decide
 * what each call sees. The last tests cover the ids that end up behind a resume option.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "quon-zire/lanes/ResumeId.h"
#include "quon-zire/lanes/VendorCommand.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using Words = std::vector<std::string>;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VendorCommand, CommandLinesPerKind) {
    struct Case {
        const char* name;
        VendorCommandInput input;
        Words argv;
    };
    // Every claude command starts with these words; the optional ones follow in the order MCP
    // config, resume id, extra arguments.
    const Words claude_base = {"claude", "-p", "--verbose", "--output-format", "stream-json", "--input-format",
                               "stream-json", "--include-partial-messages", "--permission-prompt-tool", "stdio",
                               "--replay-user-messages"};
    auto with = [](Words base, const Words& more) { base.insert(base.end(), more.begin(), more.end()); return base; };
    // A resume id reaches the command line differently per kind: codex gets none, grok gets
    // --resume, and drane ignores resume_id and uses drane_session_id. A drane turn after the
    // first with no session id falls back to -c. Prompts that look like options are defused in two
    // ways: grok's "-rf" becomes " -rf", while drane's "--help" stays intact behind "--".
    std::vector<Case> cases = {
        {"claude plain", {.kind = AgentKind::claude, .program = "claude"}, claude_base},
        {"claude mcp resume extras",
         {.kind = AgentKind::claude, .program = "claude", .vendor_args = {"--model", "m"}, .resume_id = "abc", .mcp_config = "/x/m.json"},
         with(claude_base, {"--strict-mcp-config", "--mcp-config=/x/m.json", "--resume", "abc", "--model", "m"})},
        {"codex", {.kind = AgentKind::codex, .program = "codex", .vendor_args = {"-c", "k=v"}, .resume_id = "th-1"}, {"codex", "app-server", "-c", "k=v"}},
        {"grok first turn", {.kind = AgentKind::grok, .program = "/opt/g/grok", .prompt = "hi"},
         {"/opt/g/grok", "--output-format", "streaming-json", "-p", "hi"}},
        {"grok resumed, option-like prompt", {.kind = AgentKind::grok, .program = "grok", .vendor_args = {"--x"}, .resume_id = "s1", .turns_started = 1, .prompt = "-rf"},
         {"grok", "--output-format", "streaming-json", "--resume", "s1", "--x", "-p", " -rf"}},
        {"drane first turn", {.kind = AgentKind::drane, .program = "drane", .prompt = "hi"},
         {"drane", "run", "--output", "jsonl", "--permission-prompt", "stdin", "--", "hi"}},
        {"drane second turn without session", {.kind = AgentKind::drane, .program = "drane", .turns_started = 1, .prompt = "--help"},
         {"drane", "run", "--output", "jsonl", "--permission-prompt", "stdin", "-c", "--", "--help"}},
        {"drane with session", {.kind = AgentKind::drane, .program = "drane", .vendor_args = {"--v"}, .resume_id = "ignored", .drane_session_id = "d-1", .turns_started = 2, .prompt = "go"},
         {"drane", "run", "--output", "jsonl", "--permission-prompt", "stdin", "--resume", "d-1", "--v", "--", "go"}},
    };
    for (const auto& c : cases) EXPECT_EQ(build_vendor_argv(c.input), c.argv) << c.name;
}

TEST(VendorCommand, ProgramAndMcpConfigFollowTheEnvironment) {
    vorn::test::TempDir dir{"vc"};
    {
        // The override beats the path already found. The inner block ends its life before the same
        // variable is set again below.
        vorn::test::ScopedEnv bin{"QUON_GROK_BIN", std::string("/opt/g/grok")};
        EXPECT_EQ(vendor_program(AgentKind::grok, std::string("/found/grok")), "/opt/g/grok");
    }
    vorn::test::ScopedEnv empty{"QUON_GROK_BIN", std::string("")};
    EXPECT_EQ(vendor_program(AgentKind::grok, std::string("/found/grok")), "/found/grok");
    // With no path found either, the bare kind name is the program.
    EXPECT_EQ(vendor_program(AgentKind::grok, std::nullopt), "grok");

    // The log itself is never created; only its directory matters, because the empty config is
    // placed beside it.
    std::string log = dir.path() + "/a.agent.log";
    {
        vorn::test::ScopedEnv inherit{"QUON_CLAUDE_MCP_CONFIG", std::string("inherit")};
        // The word "inherit" gives no config at all, and without one the claude command carries
        // neither --strict-mcp-config nor --mcp-config.
        EXPECT_EQ(claude_mcp_config(log), std::nullopt);
    }
    {
        vorn::test::ScopedEnv named{"QUON_CLAUDE_MCP_CONFIG", std::string("/x/m.json")};
        EXPECT_EQ(claude_mcp_config(log), "/x/m.json");
        EXPECT_TRUE(ensure_empty_mcp_file("/x/m.json"));  // named by the user: never created
    }
    vorn::test::ScopedEnv unset{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    // A log name without a directory part sends the file to /tmp.
    EXPECT_EQ(claude_mcp_config("a.agent.log"), "/tmp/quon-empty-mcp.json");
    std::string path = *claude_mcp_config(log);
    EXPECT_EQ(path, dir.path() + "/quon-empty-mcp.json");
    ASSERT_TRUE(ensure_empty_mcp_file(path));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving permissions that let only the owner
    // read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(path), "{\"mcpServers\":{}}\n");
    { std::ofstream(path) << "mine"; }
    // A second call must succeed without touching the file, so content that someone put there
    // survives.
    ASSERT_TRUE(ensure_empty_mcp_file(path));
    EXPECT_EQ(read_file(path), "mine");
    // Missing parent directories are not created. Only the start of the message is compared, as
    // the reason after the path comes from the system.
    auto refused = ensure_empty_mcp_file(dir.path() + "/missing/dir/m.json");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("cannot write " + dir.path() + "/missing/dir/m.json: "));
}

TEST(VendorCommand, LookupTakesTheFirstAbsoluteLine) {
    vorn::test::TempDir dir{"vl"};
    std::string shell = dir.path() + "/fakesh";
    // A "login shell" that prints an alias line before the path.
    { std::ofstream(shell) << "#!/bin/sh\necho \"alias $5='x'\"\necho \"  /opt/$5/bin/$5 \"\n"; }
    ::chmod(shell.c_str(), 0700);
    // The script's $5 is the tool name, so it prints "alias claude='x'" and then "
    // /opt/claude/bin/claude ". The alias line does not start with a slash and is passed over, and
    // the spaces around the path are trimmed.
    EXPECT_EQ(locate_vendor_binary(shell, "claude", false), "/opt/claude/bin/claude");
    EXPECT_EQ(locate_vendor_binary("/bin/false", "claude", false), std::nullopt);
}

// What the lookup makes of each login shell: the bare word when the plain login shell finds the tool,
// the path when only an interactive one does, a refusal naming the variable when none does.
TEST(VendorCommand, LookupFindsTheToolOrRefusesTheStart) {
    vorn::test::TempDir dir{"vk"};
    // A value inherited from the machine running the tests would bypass the lookup, as the last
    // check of this test shows.
    vorn::test::ScopedEnv bin{"QUON_CLAUDE_BIN", std::nullopt};
    // The interactive lookup accepts only a path that exists, so this file must be there. It gets
    // no execute permission: existence is enough.
    const std::string tool = dir.path() + "/claude";
    { std::ofstream(tool) << "#!/bin/sh\n"; }
    struct Case {
        const char* name;
        std::string script;  // the "login shell": $2 is -i in the interactive lookup
        std::optional<std::string> path;
        std::string refusal;
    };
    // In the second case the plain lookup fails the "$2" = -i test and prints nothing, so the
    // interactive lookup runs and prints the path. The third case prints a path to a file that
    // does not exist, which counts as not found.
    const Case cases[] = {
        {"plain login shell finds it", "echo /usr/local/bin/claude", std::nullopt, ""},
        {"only an interactive shell finds it", "[ \"$2\" = -i ] && echo " + tool, tool, ""},
        {"interactive shell names no file", "[ \"$2\" = -i ] && echo " + dir.path() + "/gone", std::nullopt,
         "claude: command not found by the login shell " + dir.path() + "/sh; set QUON_CLAUDE_BIN to its path"},
        {"no shell finds it", "exit 1",  std::nullopt,
         "claude: command not found by the login shell " + dir.path() + "/sh; set QUON_CLAUDE_BIN to its path"},
    };
    const std::string shell = dir.path() + "/sh";
    // The script is rewritten at one path for each case. The stream closes at the end of its own
    // block, so the text is flushed and no writer holds the file open when it is executed.
    for (const auto& c : cases) {
        { std::ofstream(shell) << "#!/bin/sh\n" << c.script << "\n"; }
        ::chmod(shell.c_str(), 0700);
        auto found = look_up_vendor_path(shell, AgentKind::claude);
        // Success may itself hold nullopt, meaning that the bare word will do, so a refusal is
        // turned into a marker string to keep the two apart.
        if (c.refusal.empty()) EXPECT_EQ(found.value_or(std::optional<std::string>("<refused>")), c.path) << c.name;
        else EXPECT_EQ(found ? std::string("<found>") : found.error(), c.refusal) << c.name;
    }
    vorn::test::ScopedEnv set{"QUON_CLAUDE_BIN", std::string("/opt/claude")};
    // With the override set no shell result is needed: /bin/false finds nothing, yet the call
    // succeeds with no path.
    EXPECT_EQ(look_up_vendor_path("/bin/false", AgentKind::claude).value_or("<refused>"), std::nullopt);
}

TEST(ResumeId, ChecksAndTrims) {
    struct Case {
        std::string text;
        std::optional<std::string> id;
        std::string refusal;
    };
    const std::string placeholder = "no vendor session id (the first turn never finished)";
    // Trimming covers Unicode spaces such as U+3000, but a space or control character inside the
    // id refuses it, as does a leading dash, which a vendor could read as an option. Placeholders
    // get a message of their own. Refusals quote the text untrimmed. The literal "a\x01" "b" is
    // split because b would otherwise be read as part of the hex escape.
    std::vector<Case> cases = {
        {"abc", "abc", ""},
        {" \t abc\u3000", "abc", ""},
        {"quon-1a2b", std::nullopt, placeholder},
        {"a b", std::nullopt, "not a vendor session id: a b"},
        {"a\u00a0b", std::nullopt, "not a vendor session id: a\u00a0b"},
        {"a\x01" "b", std::nullopt, "not a vendor session id: a\x01" "b"},
        {"a\u0085b", std::nullopt, "not a vendor session id: a\u0085b"},
        {"-x", std::nullopt, "not a vendor session id: -x"},
        {"   ", std::nullopt, "not a vendor session id:    "},
        {"", std::nullopt, "not a vendor session id: "},
    };
    for (const auto& c : cases) {
        auto checked = check_resume_id(c.text);
        if (c.id) EXPECT_EQ(checked.value_or("<refused>"), *c.id) << c.text;
        else EXPECT_EQ(checked ? std::string("<accepted>") : checked.error(), c.refusal) << c.text;
    }
}

TEST(ResumeId, Placeholder) {
    std::string id = placeholder_session_id();
    // The prefix "quon-" takes 5 characters and 22 hex digits follow, 27 in all.
    ASSERT_EQ(id.size(), 5u + 16u + 6u);
    EXPECT_TRUE(id.starts_with("quon-"));
    // The search starts at 5 because the prefix has letters that are not hex digits.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 5), std::string::npos);
    EXPECT_TRUE(is_placeholder_session_id(id));
    EXPECT_TRUE(is_placeholder_session_id(""));
    EXPECT_FALSE(is_placeholder_session_id("abc"));
}

}  // namespace
}  // namespace quon
