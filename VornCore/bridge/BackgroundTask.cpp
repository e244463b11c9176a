/*
 * Turns the shell line of an agent's background process into something a board can show. command
 * unwraps what the user's command was, classify sorts that command into work or listening, and
 * label shortens it for display. The three keep no state between calls apart from patterns built
 * once, and both classify and label expect the unwrapped command, not the wrapper.
 */
#include "VornCore/bridge/BackgroundTask.h"

#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::BackgroundTask {

namespace {

std::string trimmed(std::string_view text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return std::string(text.substr(b, e - b + 1));
}

// Built on the first call and kept for the life of the process; the closing nullptr is what stops
// the loop in classify, so new patterns go before it. The sleep pattern is anchored at both ends:
// `sleep 30` is listening, `sleep 30 && make` is work.
const IcuRegex* const* listeners() {
    static const IcuRegex* patterns[] = {
        new IcuRegex(R"(\btollo(\.js)?\s+(watch|inbox\s+--watch)\b)"),
        new IcuRegex(R"(\btail\b[^|;&]*\s(-[a-zA-Z]*[fF][a-zA-Z]*|--follow)\b)"),
        new IcuRegex(R"(^\s*sleep\s+\d+(\.\d+)?\s*$)"),
        new IcuRegex(R"(\b(until|while)\b[^;]*;\s*do\s+sleep\b)"),
        new IcuRegex(R"(\b(fswatch|inotifywait|watchman-wait|entr)\b)"),
        new IcuRegex(R"(\bnc\s+-[a-zA-Z]*l)"),
        new IcuRegex(R"(\b(python3?\s+-m\s+http\.server|npm\s+run\s+(dev|serve|start)|vite(\s|$)|next\s+dev|serve\s+-))"),
        nullptr,
    };
    return patterns;
}

// Each blank-separated word that has a credential's shape becomes the mask.
std::string masked(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view w = text.substr(i, end - i);
        out += SecretSniff::looksSecret(w) ? std::string_view("\u2022\u2022\u2022\u2022") : w;
        i = end;
    }
    return out;
}

}  // namespace

std::string_view word(Kind kind) { return kind == Kind::work ? "work" : "listen"; }

std::optional<std::string> command(std::string_view wrapper) {
    if (wrapper.find(".claude/shell-snapshots/") == std::string_view::npos) return std::nullopt;
    const size_t start = wrapper.find("eval '");
    if (start == std::string_view::npos) return std::nullopt;
    static constexpr std::string_view escapedQuote = "'\"'\"'";
    std::string out;
    // The escaped quote must be tested before the plain one, since both begin with the same
    // character. `eval 'echo '"'"'hi'"'"''` yields `echo 'hi'`: two escapes become quotes and the
    // last quote ends the command.
    for (size_t i = start + 6; i < wrapper.size();) {
        if (wrapper.substr(i, escapedQuote.size()) == escapedQuote) {
            out += '\'';
            i += escapedQuote.size();
        } else if (wrapper[i] == '\'') {
            return out;
        } else {
            out += wrapper[i++];
        }
    }
    // Reached only when the text ends without a closing quote; what was read so far still counts
    // unless it is nothing.
    if (out.empty()) return std::nullopt;
    return out;
}

Kind classify(std::string_view command) {
    for (const IcuRegex* const* p = listeners(); *p; ++p)
        if ((*p)->contains(command)) return Kind::listen;
    return Kind::work;
}

std::string label(std::string_view command, size_t max) {
    static const IcuRegex tollo(R"(\btollo(?:\.js)?\s+watch\b.*?--channel[ =](\S+))");
    if (auto found = tollo.all(command); !found.empty() && found.front().groups.size() > 1 && found.front().groups[1])
        return masked("tollo watch #" + *found.front().groups[1]);

    std::string_view line = command;
    for (size_t at = 0; at <= command.size();) {
        size_t end = command.find('\n', at);
        if (end == std::string_view::npos) end = command.size();
        if (end > at) {
            line = command.substr(at, end - at);
            break;
        }
        at = end + 1;
    }
    std::string text = trimmed(line);
    // Leading assignments go whether a ";" or only a blank ends them: `TOKEN=abc make deploy` must
    // not show (or be typed elsewhere with) its token.
    static const IcuRegex prefix(R"(^(\s*([A-Za-z_][A-Za-z0-9_]*=\S*(\s*;|\s+(?=\S))|cd\s+\S+\s*&&)\s*)+)");
    // The pattern repeats, so mixed prefixes go in one pass: `cd /srv/app && TOKEN=abc make
    // deploy` becomes `make deploy`.
    text = prefix.removeFirst(text);
    // A path starts a word (or follows "=" or ":"); inside a relative path a "/" is no path start.
    static const IcuRegex path(R"((?<![A-Za-z0-9_.~/-])[~/][^\s'"|;&<>]*/([^\s'"|;&<>/]+))");
    // `python3 /opt/tools/run.py` becomes `python3 run.py`. A path needs a second slash or a
    // leading "~" to be cut, so `/tmp` stays.
    text = path.replaceAll(text, "$1");
    // Masking comes before shortening, because a credential cut in half might no longer be
    // recognised.
    text = masked(trimmed(text));
    // The ellipsis counts towards the limit: with max 10, a text of 14 characters keeps 9 and
    // gains the mark. A max of 0 switches shortening off, which also keeps max - 1 from wrapping
    // round.
    if (UnicodeText::characterCount(text) > max && max > 0)
        text = std::string(UnicodeText::characterPrefix(text, max - 1)) + "\u2026";
    return text;
}

}  // namespace vorn::BackgroundTask
