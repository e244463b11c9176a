/*
 * Reads what a subagent leaves behind and turns it into values and short texts. meta() reads the
 * metadata object, run() copies that Meta and folds a JSON Lines transcript into tool counts, a
 * time span and a done flag, and branchLine() renders the finished Run with the help of elapsed()
 * and duration(). handback() stands apart: it checks the envelope of a message and then extracts
 * the report, its counts and the file paths in it. No state is kept between calls.
 */
#include "VornCore/transcripts/Subagents.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <unicode/regex.h>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/ToolBlocks.h"
#include "VornCore/transcripts/Json.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn::Subagents {
namespace U = UnicodeText;

// The hand-back call is not in the sum, because run() returns before counting it.
long long Run::toolCount() const {
    long long sum = 0;
    for (const auto& [name, count] : tools) sum += count;
    return sum;
}

// run() sets both times together, so a transcript with a single timestamp gives 0 seconds, not an
// absent value.
std::optional<double> Run::elapsed() const {
    if (!started || !updated) return std::nullopt;
    return std::chrono::duration<double>(*updated - *started).count();
}

// Only text that is not a JSON object gives no result; a field that is missing keeps the default
// declared in Meta, such as depth 1.
std::optional<Meta> meta(std::string_view id, std::string_view json) {
    auto d = JsonPick::parseObject(json);
    if (!d) return std::nullopt;
    Meta m;
    m.id = std::string(id);
    if (const std::string* v = JsonPick::string(*d, "agentType")) m.type = *v;
    if (const std::string* v = JsonPick::string(*d, "description")) m.description = *v;
    if (const std::string* v = JsonPick::string(*d, "model")) m.model = *v;
    if (const std::string* v = JsonPick::string(*d, "requestShape")) m.background = *v == "background";
    if (const std::string* v = JsonPick::string(*d, "toolUseId")) m.toolUseId = *v;
    if (auto v = JsonPick::integral(*d, "spawnDepth")) m.depth = *v;
    return m;
}

Run run(const Meta& meta, std::string_view jsonl) {
    Run r;
    r.meta = meta;
    for (std::string_view piece : U::split(jsonl, '\n', false)) {
        auto d = JsonPick::parseObject(piece);
        // A line that does not parse, such as one still being written, is passed over without
        // ending the pass.
        if (!d) continue;
        if (const std::string* ts = JsonPick::string(*d, "timestamp")) {
            if (auto at = IsoDate::parse(*ts)) {
                // The first readable timestamp fixes the start and each later one replaces the
                // end; the order of lines decides, the times are not compared.
                if (!r.started) r.started = at;
                r.updated = at;
            }
        }
        ToolBlocks::walk(
            *d,
            [&](const ToolBlocks::ToolUse& use) {
                // The hand-back ends the run and is not work of its own: it is neither counted nor
                // shown, so `last` keeps the summary of the tool used before it.
                if (use.name == "SubagentHandback") {
                    r.done = true;
                    return;
                }
                ++r.tools[use.name];
                r.last = AgentFeed::summary(use.name, use.input);
            },
            [](const ToolBlocks::ToolResult&) {});
    }
    return r;
}

// Fractions are cut off, and seconds are dropped from one hour on: 59.9 gives "59s", 125 gives
// "2m05s" and 3725 gives "1h02m".
std::string duration(double seconds) {
    // Converting NaN, an infinity or a value beyond the 64-bit range to an integer is undefined,
    // so those become 0; 9.2e18 lies just below the limit.
    long long s = std::isfinite(seconds) && std::fabs(seconds) < 9.2e18 ? static_cast<long long>(seconds) : 0;
    if (s <= 59) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}m{:02d}s", s / 60, s % 60);
    return fmt::format("{}h{:02d}m", s / 3600, (s % 3600) / 60);
}

// A run without a model but with 125 seconds, two tools and a hand-back reads "BACKGROUND · 2m05s
// · READ 4 · BASH 2 · DONE"; unknown parts are left out with their separator.
std::string branchLine(const Run& run) {
    std::vector<std::string> parts;
    if (run.meta.model) parts.push_back(U::upper(*run.meta.model));
    parts.push_back(run.meta.background ? "BACKGROUND" : "FOREGROUND");
    if (auto e = run.elapsed()) parts.push_back(duration(*e));
    // The map is ordered by name and cannot be sorted by count, so its entries are copied first.
    std::vector<std::pair<std::string, long long>> tools(run.tools.begin(), run.tools.end());
    // Highest count first; equal counts by name in code-point order (byte order of UTF-8).
    std::stable_sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    for (std::size_t i = 0; i < tools.size() && i < 3; ++i)
        parts.push_back(U::upper(tools[i].first) + " " + std::to_string(tools[i].second));
    if (run.done) parts.push_back("DONE");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += " \u00B7 ";
        out += parts[i];
    }
    return out;
}

namespace {

// Every match of `pattern` in `text`, left to right without overlap, as (match, group 1, group 2).
struct Match {
    // `first` and `second` stay empty when the pattern has fewer than two groups.
    std::string whole, first, second;
};

std::vector<Match> allMatches(const char* pattern, std::string_view text) {
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, status));
    if (U_FAILURE(status)) return out;
    // The matcher refers to this string without copying it, so it has to be a named variable that
    // outlives the loop.
    icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(subject, status));
    if (U_FAILURE(status)) return out;
    while (m->find(status) && U_SUCCESS(status)) {
        Match one;
        m->group(status).toUTF8String(one.whole);
        if (m->groupCount() >= 2) {
            m->group(1, status).toUTF8String(one.first);
            m->group(2, status).toUTF8String(one.second);
        }
        out.push_back(std::move(one));
    }
    return out;
}

}  // namespace

std::optional<Handback> handback(std::string_view text) {
    static constexpr std::string_view open = "<agent-message from=\"";
    static constexpr std::string_view marker = "[Subagent hand-back]";
    static constexpr std::string_view phrase = "The report follows:";
    static constexpr std::string_view close = "</agent-message>";
    // The first opening tag: a non-empty sender without quotes, then a quote and ">".
    std::size_t tag = text.find(open);
    if (tag == std::string_view::npos) return std::nullopt;
    std::size_t senderStart = tag + open.size();
    std::size_t quote = text.find('"', senderStart);
    // The length test comes before text[quote + 1], so a text that ends at the quote is not read
    // past its end.
    if (quote == std::string_view::npos || quote == senderStart || quote + 1 >= text.size() || text[quote + 1] != '>')
        return std::nullopt;
    std::size_t tagEnd = quote + 2;
    // Then the marker anywhere, the phrase after the tag, and the closing tag after the phrase.
    if (text.find(marker) == std::string_view::npos) return std::nullopt;
    std::size_t phraseAt = text.find(phrase, tagEnd);
    if (phraseAt == std::string_view::npos) return std::nullopt;
    std::size_t reportStart = phraseAt + phrase.size();
    std::size_t closeAt = text.find(close, reportStart);
    if (closeAt == std::string_view::npos) return std::nullopt;

    Handback h;
    h.id = std::string(text.substr(senderStart, quote - senderStart));
    std::string report;
    auto lines = U::split(text.substr(reportStart, closeAt - reportStart), '\n', true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        // One level of indentation goes, and deeper indentation keeps the rest: four leading
        // spaces become two.
        if (U::startsWith(l, "  ")) l.remove_prefix(2);
        if (i) report += '\n';
        report += l;
    }
    h.report = std::string(U::trimWhite(report));

    for (std::string_view line : U::split(h.report, '\n', false)) {
        // Seven characters are enough to decide, so only the head of a possibly long line is
        // lowercased.
        if (!U::startsWith(U::lower(line.substr(0, std::min<std::size_t>(line.size(), 32))), "counts:")) continue;
        std::string_view rest = U::characterPrefix(line, 7).size() <= line.size()
                                    ? line.substr(U::characterPrefix(line, 7).size())
                                    : std::string_view();
        // A name must come before its number: "Counts: passed 12 failed 3" gives PASSED 12 and
        // FAILED 3.
        for (const auto& m : allMatches("([A-Za-z]+)\\s+(\\d+)", rest)) {
            long long value;
            // A number that parseInt64 rejects drops its pair and leaves the others.
            if (U::parseInt64(m.second, value)) h.counts.push_back({U::upper(m.first), value});
        }
        // Only the first line that starts with "counts:" is used.
        break;
    }
    // The run is greedy, so "/a/b.json.md" matches whole and does not stop at ".json". Paths stay
    // in text order, and one named twice is listed twice.
    for (const auto& m : allMatches("/[^\\s`'\"]+\\.(?:md|txt|json|log|swift|rs|patch|diff|toml|yaml|yml)", h.report))
        h.paths.push_back(m.whole);
    return h;
}

}  // namespace vorn::Subagents
