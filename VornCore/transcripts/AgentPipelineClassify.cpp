// Which pipeline stages a shell command performs: cut it into simple commands, drop heredoc bodies,
// strip wrapper words, and judge each by its tool and first two arguments against fixed tables.
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/AgentPipeline.h"

#include <algorithm>
#include <initializer_list>

#include "VornCore/text/UnicodeText.h"

namespace vorn::AgentPipeline {
namespace U = UnicodeText;
namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The name of the first heredoc marker of the line ("<<", "-"?, blanks, quote?, name, quote?).
std::optional<std::string> heredocMarker(std::string_view line) {
    // A "<<" with no name behind it, such as the shift in `1 << 4`, is passed over, and the search
    // resumes one character later.
    for (std::size_t i = line.find("<<"); i != std::string_view::npos; i = line.find("<<", i + 1)) {
        std::size_t j = i + 2;
        if (j < line.size() && line[j] == '-') ++j;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
        // The opening quote is skipped and the closing one ends the name, since a quote is no name
        // character: `<<-'EOF'` gives EOF.
        if (j < line.size() && (line[j] == '\'' || line[j] == '"')) ++j;
        if (j >= line.size() || !isNameStart(line[j])) continue;
        std::size_t start = j;
        while (j < line.size() && isNameChar(line[j])) ++j;
        return std::string(line.substr(start, j - start));
    }
    return std::nullopt;
}

// Drops each line after a marker line up to and including its terminator, so that text in a
// heredoc is not judged as commands. The marker line itself stays, since it holds the command.
// Body lines are not searched for markers. When the terminator does not come, the rest of the text
// is dropped. The views returned point into the caller's text.
std::vector<std::string_view> withoutHeredocBodies(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> kept;
    std::optional<std::string> terminator;
    for (std::string_view line : lines) {
        if (!terminator) {
            kept.push_back(line);
            terminator = heredocMarker(line);
        } else if (U::trimSpaces(line) == *terminator) {
            terminator.reset();
        }
    }
    return kept;
}

// One sign is allowed in front, but digits must follow: "+5" and "-5" pass, "-" and the empty word
// do not.
bool isInteger(std::string_view w) {
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for a name directly followed by "=", with or without a value: "CI=1" and "CI=" pass, "CI",
// "=1" and "1A=2" do not.
bool isEnvAssignment(std::string_view w) {
    if (w.empty() || !isNameStart(w[0])) return false;
    std::size_t i = 1;
    while (i < w.size() && isNameChar(w[i])) ++i;
    return i < w.size() && w[i] == '=';
}

bool oneOf(std::string_view w, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), w) != set.end();
}

// Trailing slashes go first, so "/usr/bin/" gives "bin". The loop leaves one character standing,
// and "/" alone gives an empty string.
std::string lastComponent(std::string_view word) {
    while (word.size() > 1 && word.back() == '/') word.remove_suffix(1);
    std::size_t slash = word.rfind('/');
    return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

// Judges the command behind a runner by dropping the first word, so `npx jest` is judged as
// `jest`. The list must not be empty. A runner without arguments leaves an empty list, for which
// stage() gives nothing.
std::optional<Stage> rest(const std::vector<std::string>& words) {
    return stage(std::vector<std::string>(words.begin() + 1, words.end()));
}

// Takes both arguments already lowercased. `npm run build` names its script in the second, `npm
// test` in the first. A bare `npm run` leaves an empty script, which matches no table.
std::optional<Stage> packageScript(const std::string& a1, const std::string& a2) {
    const std::string& script = (a1 == "run" || a1 == "run-script") ? a2 : a1;
    if (oneOf(script, {"test", "e2e", "check"}) || U::startsWith(script, "test:")) return Stage::test;
    if (oneOf(script, {"build", "typecheck"}) || U::startsWith(script, "build:")) return Stage::build;
    if (oneOf(script, {"publish", "deploy", "release"}) || U::startsWith(script, "deploy:")) return Stage::deploy;
    return std::nullopt;
}

}  // namespace

// Cuts at separators that stand outside quotes; quotes and backslashes stay in the text. `cd app
// && npm test` is first cut into "cd app ", "" and " npm test"; trimming and dropping blanks
// leaves "cd app" and "npm test". Heredoc bodies must go before the scan, or a lone apostrophe in
// one would open a quote that swallows the commands after it.
std::vector<std::string> segments(std::string_view command) {
    auto lines = withoutHeredocBodies(U::split(command, '\n', true));
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined += lines[i];
    }
    std::vector<std::string> raw;
    std::string current;
    char quote = 0;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        char c = joined[i];
        // A backslash takes the next character along unread, so an escaped quote opens or closes
        // nothing and an escaped separator does not cut. Inside single quotes the shell takes a
        // backslash literally, hence the exception.
        if (c == '\\' && quote != '\'' && i + 1 < joined.size()) {
            current += c;
            current += joined[++i];
        } else if (quote) {
            // Separators within quotes are plain text, and only the kind of quote that opened the
            // stretch closes it.
            current += c;
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            current += c;
            quote = c;
        } else if (c == '\n' || c == ';' || c == '|' || c == '&' || c == '(' || c == ')') {
            raw.push_back(std::move(current));
            // A moved-from string has no specified content, so it is emptied before the next
            // segment collects into it.
            current.clear();
        } else {
            current += c;
        }
    }
    // The last command has no separator behind it and would be lost without this push.
    raw.push_back(std::move(current));
    std::vector<std::string> out;
    for (const auto& s : raw) {
        std::string_view t = U::trimSpaces(s);
        if (!t.empty()) out.emplace_back(t);
    }
    return out;
}

std::vector<std::string> words(std::string_view segment) {
    std::vector<std::string> list;
    std::size_t i = 0;
    while (i < segment.size()) {
        while (i < segment.size() && (segment[i] == ' ' || segment[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < segment.size() && segment[i] != ' ' && segment[i] != '\t') ++i;
        if (i > start) list.emplace_back(segment.substr(start, i - start));
    }
    std::size_t first = 0;
    // Peels one wrapper per round so that stacked ones all go: `CI=1 sudo timeout 30s npm test`
    // loses CI=1, then sudo, then timeout with its 30s, and leaves `npm test`. If nothing is left,
    // the list is empty and has no stage.
    while (first < list.size()) {
        const std::string& w = list[first];
        if (isEnvAssignment(w) || oneOf(w, {"time", "nice", "exec", "command", "env", "sudo", "nohup", "export"})) {
            ++first;
        } else if (oneOf(w, {"caffeinate", "timeout", "gtimeout"})) {
            ++first;
            while (first < list.size()) {
                std::string_view o = list[first];
                // Unsigned whole seconds such as "90s": the part before the "s" must be an
                // integer. The sign check is needed because isInteger accepts one.
                bool seconds = o.size() > 1 && o.back() == 's' && isInteger(o.substr(0, o.size() - 1)) &&
                               o[0] != '+' && o[0] != '-';
                // Options and their numbers are skipped alike, so `timeout -k 5 60 cargo test`
                // gets as far as cargo, the first word that is neither.
                if (U::startsWith(o, "-") || isInteger(o) || seconds) ++first;
                else break;
            }
        } else if (w == "sorlet") {
            // The real command starts after the first "--". Without one the word stays in front,
            // and stage() finds no table for it.
            auto dashes = std::find(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(), "--");
            if (dashes == list.end()) break;
            first = static_cast<std::size_t>(dashes - list.begin()) + 1;
        } else {
            break;
        }
    }
    return std::vector<std::string>(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
}

// Works on lowercased words and takes the first branch that fits, so the order of the branches
// decides. Most tools end in their own branch: a known tool with an unlisted argument has no
// stage. The recursion through rest() ends because each round has one word fewer.
std::optional<Stage> stage(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const std::string tool = U::lower(lastComponent(words[0]));
    std::vector<std::string> args;
    for (std::size_t i = 1; i < words.size(); ++i) args.push_back(U::lower(words[i]));
    // Missing arguments read as empty strings, which match no table entry, so the branches need no
    // length checks.
    const std::string a1 = args.size() > 0 ? args[0] : "";
    const std::string a2 = args.size() > 1 ? args[1] : "";
    auto anyArg = [&](auto pred) { return std::any_of(args.begin(), args.end(), pred); };

    // Scripts and commands given by path are judged by what their file name contains:
    // `./scripts/deploy.sh` is a deploy. Deploy is tried before test and test before build, so
    // "build-and-test.sh" is a test. A name without a hit falls through, which is how
    // `/usr/bin/swift` still reaches the swift branch.
    if (U::endsWith(tool, ".sh") || U::contains(words[0], "/")) {
        auto has = [&](std::initializer_list<std::string_view> set) {
            return std::any_of(set.begin(), set.end(), [&](std::string_view w) { return U::contains(tool, w); });
        };
        if (has({"deploy", "release", "publish", "ship"})) return Stage::deploy;
        if (has({"test", "smoke", "check", "verify"})) return Stage::test;
        if (has({"build", "compile", "bundle"})) return Stage::build;
    }
    if (tool == "swift") {
        if (a1 == "build") return Stage::build;
        if (a1 == "test") return Stage::test;
        return std::nullopt;
    }
    if (tool == "cargo") {
        if (oneOf(a1, {"build", "check", "clippy"})) return Stage::build;
        if (oneOf(a1, {"test", "nextest", "bench"})) return Stage::test;
        if (a1 == "publish") return Stage::deploy;
        return std::nullopt;
    }
    if (tool == "go") {
        if (oneOf(a1, {"build", "vet"})) return Stage::build;
        if (a1 == "test") return Stage::test;
        return std::nullopt;
    }
    if (oneOf(tool, {"npm", "pnpm", "yarn", "bun"})) return packageScript(a1, a2);
    if (oneOf(tool, {"npx", "bunx", "pnpx"})) return rest(words);
    if (oneOf(tool, {"node", "deno"})) return oneOf(a1, {"--test", "test"}) ? std::optional(Stage::test) : std::nullopt;
    // The action can stand behind options, as in `xcodebuild -scheme App test`, so all arguments
    // are searched. Without a test or archive action the call counts as a build.
    if (tool == "xcodebuild") {
        if (anyArg([](const std::string& a) { return a == "test" || a == "test-without-building"; })) return Stage::test;
        if (anyArg([](const std::string& a) { return a == "archive"; })) return Stage::deploy;
        return Stage::build;
    }
    if (oneOf(tool, {"make", "just", "gmake"})) {
        if (oneOf(a1, {"test", "check", "smoke"})) return Stage::test;
        if (oneOf(a1, {"deploy", "release", "publish", "ship"})) return Stage::deploy;
        // A call without a target counts as a build.
        if (a1.empty() || oneOf(a1, {"build", "all", "release-build"})) return Stage::build;
        return std::nullopt;
    }
    if (oneOf(tool, {"tsc", "esbuild", "webpack", "rollup"})) return Stage::build;
    if (tool == "vite") return a1 == "build" ? std::optional(Stage::build) : std::nullopt;
    // `bash run-tests.sh` is judged by the script. A shell without arguments, or with an option
    // first as in `bash -c`, has no stage.
    if (oneOf(tool, {"bash", "sh", "zsh"})) {
        if (a1.empty() || U::startsWith(a1, "-")) return std::nullopt;
        return rest(words);
    }
    if (oneOf(tool, {"pytest", "vitest", "jest", "mocha", "playwright", "ctest"})) return Stage::test;
    if (oneOf(tool, {"python", "python3", "uv"})) {
        // The second argument covers `python -m pytest` and `uv run pytest`, where the test tool
        // stands behind another word.
        if (a1 == "pytest" || a2 == "pytest" || (a1 == "-m" && a2 == "unittest")) return Stage::test;
        return std::nullopt;
    }
    if (tool == "docker") {
        if (a1 == "build" || (a1 == "buildx" && a2 == "build")) return Stage::build;
        if (a1 == "push") return Stage::deploy;
        return std::nullopt;
    }
    // Task names can carry a module and a variant, so they are matched by their ends:
    // ":app:connectedAndroidTest" is a test, "assembleDebug" a build. Test is asked first, so
    // `gradlew build test` is a test.
    if (oneOf(tool, {"gradle", "gradlew"})) {
        if (anyArg([](const std::string& a) { return U::endsWith(a, "test"); })) return Stage::test;
        if (anyArg([](const std::string& a) { return a == "build" || U::startsWith(a, "assemble"); })) return Stage::build;
        return std::nullopt;
    }
    if (tool == "wrangler") {
        if (oneOf(a1, {"deploy", "publish"}) || (a1 == "pages" && a2 == "deploy")) return Stage::deploy;
        return std::nullopt;
    }
    if (tool == "vercel") return Stage::deploy;
    if (oneOf(tool, {"netlify", "fly", "flyctl"})) return a1 == "deploy" ? std::optional(Stage::deploy) : std::nullopt;
    if (tool == "gh") return a1 == "release" && a2 == "create" ? std::optional(Stage::deploy) : std::nullopt;
    if (tool == "vell") return a1 == "gate" && a2 == "run" ? std::optional(Stage::test) : std::nullopt;
    return std::nullopt;
}

// Gives each stage once, in the order of the enum cases and not of the command: `npm test && npm
// run build && npm test` gives test and build. The stage values index the array, so a stage with a
// value above 2 needs a larger one.
std::vector<Stage> classify(std::string_view command) {
    bool seen[3] = {false, false, false};
    for (const auto& segment : segments(command))
        if (auto s = stage(words(segment))) seen[static_cast<int>(*s)] = true;
    std::vector<Stage> out;
    for (Stage s : allCases<Stage>())
        if (seen[static_cast<int>(s)]) out.push_back(s);
    return out;
}

}  // namespace vorn::AgentPipeline
