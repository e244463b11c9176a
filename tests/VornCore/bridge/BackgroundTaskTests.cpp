// The agent tool's shell wrapper unwrapped, its commands classed as work or listening, and labelled.
#include <gtest/gtest.h>

#include "VornCore/bridge/BackgroundTask.h"

namespace vorn {
namespace {

using BackgroundTask::Kind;

// The agent tool's wrapper as it stands in a background child's argument vector.
std::string wrapped(const std::string& command) {
    std::string escaped;
    for (char c : command) escaped += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
    return "/bin/zsh -c -l source /Users/me/.claude/shell-snapshots/snapshot-zsh-1.sh && eval '" + escaped +
           "' \\< /dev/null && pwd -P >| /tmp/claude-ab12-cwd";
}

TEST(BackgroundTaskScan, WrappedCommandsAreClassedAndLabelled) {
    const std::string hundred = "make " + std::string(95, 'x');
    struct Case {
        std::string command;
        Kind kind;
        std::string label;
    };
    const Case cases[] = {
        {"npm run dev", Kind::listen, "npm run dev"},
        {"npm run build", Kind::work, "npm run build"},
        {"FOO=1; cd /Users/me/src/site && make test", Kind::work, "make test"},
        {"cd ~/src/api && cd build && make test", Kind::work, "make test"},
        {"python3 /Users/me/tools/x.py --all", Kind::work, "python3 x.py --all"},
        {"tollo watch --channel=ops", Kind::listen, "tollo watch #ops"},
        {"node tollo.js watch --since 4 --channel ops", Kind::listen, "tollo watch #ops"},
        {"tollo inbox --watch", Kind::listen, "tollo inbox --watch"},
        {"sleep 30", Kind::listen, "sleep 30"},
        {"sleep 30 && make", Kind::work, "sleep 30 && make"},
        {"tail -F /var/log/app.log", Kind::listen, "tail -F app.log"},
        {"until curl -s localhost:3000; do sleep 2; done", Kind::listen, "until curl -s localhost:3000; do sleep 2; done"},
        {"inotifywait -m src", Kind::listen, "inotifywait -m src"},
        {"nc -lk 9000", Kind::listen, "nc -lk 9000"},
        {"python3 -m http.server 8000", Kind::listen, "python3 -m http.server 8000"},
        {hundred, Kind::work, hundred.substr(0, 79) + "\u2026"},
        {"\n\n  cargo build\nsleep 5", Kind::work, "cargo build"},
        {"echo start\nsleep 30", Kind::work, "echo start"},
        {"make\nnpm run dev", Kind::listen, "make"},
        // Assignments ended by a blank, not only by ";", leave the label; a relative path keeps its folders.
        {"TOKEN=abc123 make deploy", Kind::work, "make deploy"},
        {"A=1 B=2 ./scripts/run.sh", Kind::work, "./scripts/run.sh"},
        {"cat src/app/main.py", Kind::work, "cat src/app/main.py"},
        {"deploy --token ghp_R8x2Kq9ZmT4vLw7Yp3Nb6Hc1Jd5Fs0Ga", Kind::work, "deploy --token \u2022\u2022\u2022\u2022"},
    };
    for (const auto& c : cases) {
        auto command = BackgroundTask::command(wrapped(c.command));
        ASSERT_TRUE(command) << c.command;
        EXPECT_EQ(*command, c.command);
        EXPECT_EQ(BackgroundTask::classify(*command), c.kind) << c.command;
        EXPECT_EQ(BackgroundTask::label(*command, 80), c.label) << c.command;
    }
}

TEST(BackgroundTaskScan, UnwrappingTheWrapper) {
    struct Case {
        std::string text;
        std::optional<std::string> command;
    };
    const Case cases[] = {
        {"/bin/bash -c npm run dev", std::nullopt},
        {"zsh -c source ~/.claude/shell-snapshots/s.sh && make", std::nullopt},
        {"zsh -c source ~/.claude/shell-snapshots/s.sh && eval '' < /dev/null", std::string()},
        {"zsh -c source ~/.claude/shell-snapshots/s.sh && eval 'echo '\"'\"'hi'\"'\"'' x", std::string("echo 'hi'")},
        {"zsh -c source ~/.claude/shell-snapshots/s.sh && eval 'make test", std::string("make test")},
        {"zsh -c source ~/.claude/shell-snapshots/s.sh && eval '", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BackgroundTask::command(c.text), c.command) << c.text;
    // The empty quote is a work task with an empty label.
    EXPECT_EQ(BackgroundTask::classify(""), Kind::work);
    EXPECT_EQ(BackgroundTask::label("", 80), "");
}

}  // namespace
}  // namespace vorn
