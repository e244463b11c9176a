/*
 * Pins down how a shell command line is mapped to the pipeline stages build, test and deploy. A
 * command is split into segments, each segment into words without its leading assignments and
 * wrappers, and the words into at most one stage; classify() collects the stages of the whole
 * line. The table runs this path end to end, and the tests after it look at the single steps. An
 * empty string in the table means that no stage was recognised.
 */
#include <gtest/gtest.h>

#include "VornCore/transcripts/AgentPipeline.h"

namespace vorn {
namespace {

using AgentPipeline::Stage;

// Joins the stages with commas in the order classify() returns them, so the table checks order and
// duplicates as well.
std::string stages(std::string_view command) {
    std::string out;
    for (Stage s : AgentPipeline::classify(command)) {
        if (!out.empty()) out += ",";
        out += rawValue(s);
    }
    return out;
}

// Stages come out once each and in pipeline order, not in order of appearance: "npm test; npm run
// build" gives "build,test". Tool names ignore case but wrappers do not, so "NPM TEST" counts and
// "SUDO npm test" does not. Where a script name holds two stage words the later stage can win, as
// in build-and-test.sh.
TEST(StageClassification, CommandTable) {
    // Text that is merely quoted must not count: the string given to "bash -c", an echoed "&& npm
    // test" and heredoc bodies give no stage. After a heredoc's end word commands count again;
    // without an end word the rest of the input belongs to the body.
    struct Case {
        const char* command;
        const char* stages;
    } cases[] = {
        // package managers
        {"npm test", "test"}, {"pnpm run test:unit", "test"}, {"yarn e2e", "test"}, {"bun run check", "test"},
        {"npm run build", "build"}, {"yarn build:web", "build"}, {"npm run typecheck", "build"},
        {"npm publish", "deploy"}, {"npm run deploy:prod", "deploy"}, {"npm install", ""}, {"npm run lint", ""},
        {"npm run", ""}, {"npm run \"build\"", ""}, {"NPM TEST", "test"},
        // lists and order
        {"cd app && npm run build && npm test", "build,test"}, {"npm test; npm run build", "build,test"},
        {"npm test && npm test", "test"}, {"npm test 2>&1 | tail -5", "test"}, {"echo 'a && npm test'", ""},
        {"(cd web && vite build) || exit 1", "build"}, {"echo \\; npm test", ""},
        // wrappers
        {"FOO=1 BAR= npm test", "test"}, {"time npm test", "test"}, {"nohup npm test", "test"},
        {"env CI=1 npm test", "test"}, {"timeout 600 npm test", "test"}, {"gtimeout -k 5 30s make test", "test"},
        {"caffeinate -i make", "build"}, {"timeout 1m npm test", ""}, {"nice -n 5 make", ""}, {"SUDO npm test", ""},
        {"sudo make deploy", "deploy"}, {"sorlet run -- npm publish", "deploy"}, {"sorlet status", ""},
        // scripts
        {"./scripts/deploy-prod.sh", "deploy"}, {"./shipit", "deploy"}, {"./build-and-test.sh", "test"},
        {"scripts/run_tests.sh", "test"}, {"bash scripts/build.sh", "build"}, {"bash -c 'npm test'", ""},
        {"sh setup.sh", ""}, {"/usr/local/bin/npm test", "test"}, {"./compile", "build"},
        // tools
        {"npx jest", "test"}, {"npx vitest run", "test"}, {"npx tsc", "build"}, {"npx", ""},
        {"python -m pytest", "test"}, {"python3 -m unittest", "test"}, {"uv run pytest", "test"}, {"pytest -x", "test"},
        {"python manage.py test", ""}, {"xcodebuild -scheme App build", "build"}, {"xcodebuild -scheme App test", "test"},
        {"xcodebuild -scheme App archive", "deploy"}, {"make", "build"}, {"make all", "build"}, {"make release", "deploy"},
        {"make release-build", "build"}, {"make install", ""}, {"docker build .", "build"},
        {"docker buildx build .", "build"}, {"docker push repo/img", "deploy"}, {"docker compose up", ""},
        {"./gradlew connectedAndroidTest", "test"}, {"gradle assembleDebug", "build"}, {"gradle", ""},
        {"wrangler deploy", "deploy"}, {"wrangler pages deploy dist", "deploy"}, {"wrangler dev", ""},
        {"vercel dev", "deploy"}, {"fly deploy", "deploy"}, {"gh release create 2.0", "deploy"}, {"gh pr create", ""},
        {"vell gate run", "test"}, {"vell gate", ""}, {"go vet ./...", "build"}, {"go run .", ""},
        {"node --test", "test"}, {"vite build", "build"}, {"vite", ""}, {"tsc -p .", "build"},
        {"cargo clippy", "build"}, {"cargo nextest run", "test"}, {"cargo publish", "deploy"}, {"swift test", "test"},
        {"ctest --output-on-failure", "test"}, {"cmake --build build", ""},
        // heredocs and blanks
        {"cat <<'EOF' > notes.txt\nnpm run deploy\nEOF\nnpm test", "test"},
        {"cat <<-\"END\" > x\nmake deploy\n  END\nmake", "build"},
        {"cat << EOF\nnpm test\nnpm run build", ""}, {"", ""}, {"  ;; && | \n", ""},
    };
    // The command is streamed because every row fails on this same line.
    for (const auto& c : cases) EXPECT_EQ(stages(c.command), c.stages) << c.command;
}

TEST(StageClassification, SegmentsAndWords) {
    // The "&" of "2>&1" splits like any other, leaving the stray segment "1". That does no harm to
    // the stage, since "npm test 2>" still begins with the words that decide it.
    EXPECT_EQ(AgentPipeline::segments("npm test 2>&1 | tee log"), (std::vector<std::string>{"npm test 2>", "1", "tee log"}));
    // Separators inside single or double quotes or after a backslash do not split, and the quotes
    // and the backslash stay in the segment.
    EXPECT_EQ(AgentPipeline::segments("a 'b;c' \"d|e\" f\\&g"), (std::vector<std::string>{"a 'b;c' \"d|e\" f\\&g"}));
    // Leading assignments and wrappers are removed repeatedly, not just once: "A=1", "time" and
    // "env" all go before "npm".
    EXPECT_EQ(AgentPipeline::words("A=1 time  env\tnpm test"), (std::vector<std::string>{"npm", "test"}));
    // This word is removed as a wrapper only in its "run --" form; otherwise it stays as the
    // command.
    EXPECT_EQ(AgentPipeline::words("sorlet status"), (std::vector<std::string>{"sorlet", "status"}));
    // The duration and the options of timeout are consumed with it, so a wrapper with no command
    // leaves no words, and an empty word list must give no stage.
    EXPECT_TRUE(AgentPipeline::words("timeout 5 -s 9").empty());
    EXPECT_EQ(AgentPipeline::stage({}), std::nullopt);
}

// Raw words match exactly and with case; anything else gives nullopt, not a default.
TEST(StageClassification, RawWords) {
    EXPECT_EQ(fromRaw<Stage>("deploy"), Stage::deploy);
    EXPECT_EQ(fromRaw<Stage>("Deploy"), std::nullopt);
    EXPECT_EQ(fromRaw<AgentPipeline::State>("stopped"), AgentPipeline::State::stopped);
    EXPECT_EQ(fromRaw<AgentPipeline::State>("done"), std::nullopt);
}

}  // namespace
}  // namespace vorn
