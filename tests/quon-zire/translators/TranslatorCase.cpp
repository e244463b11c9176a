/*
 * Replays a case file against a LaneDialect, line by line, and reports differences as test
 * failures. A '>' line is translated into event lines that wait in a queue; the '{' lines after it
 * are matched against that queue in order, and a '=' line compares counters and state. The queue
 * must be used up before the next vendor line, at a checkpoint and at the end of the file.
 * Sequence numbers and unknown counts are kept by the runner, while state, dropped count and
 * session id are asked of the dialect.
 */
#include "TranslatorCase.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "quon-zera/EventLine.h"
#include "quon-zire/translators/LaneTypeKey.h"
#include "support/TestPaths.h"

namespace quon::test {
namespace {

constexpr std::string_view kNow = "\"ts\":\"<now>\"";

// Splits the shifted clock into whole seconds and the milliseconds left over: 1500 ms becomes 1
// and 500.
std::string now_stamp(std::chrono::seconds offset) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        (std::chrono::system_clock::now() + offset).time_since_epoch())
                        .count();
    return format_timestamp(ms / 1000, static_cast<std::uint32_t>(ms % 1000));
}

// Counts that run through the whole case and are not reset between vendor lines, so a checkpoint
// sees the totals so far.
struct Lane {
    std::uint64_t seq = 0;
    std::uint64_t unknown = 0;
    std::vector<std::string> unknown_types;
};

// Checks one "key=value" of a checkpoint.
void check(const std::string& key, const std::string& value, const LaneDialect& dialect, const Lane& lane,
           const PendingSummary& pending, const std::string& where) {
    if (key == "state") EXPECT_EQ(rawValue(dialect.state()), value) << where;
    else if (key == "dropped") EXPECT_EQ(std::to_string(dialect.dropped()), value) << where;
    else if (key == "unknown") EXPECT_EQ(std::to_string(lane.unknown), value) << where;
    else if (key == "session") EXPECT_EQ(dialect.vendor_session_id(), value) << where;
    else if (key == "pending") EXPECT_EQ(pending(dialect), value) << where;
    else if (key == "unknown_types") {
        // The names are joined in the order they were first met, not sorted, and the case file has
        // to list them that way.
        std::string joined;
        for (const auto& type : lane.unknown_types) joined += (joined.empty() ? "" : ",") + type;
        EXPECT_EQ(joined, value) << where;
    } else {
        ADD_FAILURE() << where << ": unknown checkpoint key " << key;
    }
}

}  // namespace

void run_translator_case(const std::filesystem::path& file, LaneDialect& dialect, const PendingSummary& pending) {
    std::ifstream in(file);
    ASSERT_TRUE(in) << "cannot read " << file;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    Lane lane;
    std::vector<std::string> actual;  // event lines of the last vendor line not yet matched
    // Index of the first event in actual that no expected line has claimed; after a vendor line's
    // expectations it equals their number.
    std::size_t next = 0;
    std::string fed;
    // Reports events left unclaimed, then empties the queue, so an event line placed after a
    // checkpoint fails instead of matching an older event. The callers pass the zero-based index
    // of the current line, which is the one-based number of the line before it.
    auto finish_input = [&](std::size_t number) {
        EXPECT_EQ(next, actual.size()) << file.filename().string() << ":" << number << ": vendor line `" << fed
                                       << "` gave " << actual.size() << " events, the case expects " << next;
        actual.clear();
        next = 0;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = file.filename().string() + ":" + std::to_string(i + 1);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '>') {
            finish_input(i);
            // Skips the '>' and the blank after it; a line of one or two characters feeds an empty
            // string, where substr(2) on a lone ">" would throw.
            fed = line.size() > 2 ? line.substr(2) : std::string();
            for (auto& event : dialect.translate(fed)) {
                LaneKeys keys{std::string(agent_kind_word(event.source)), std::nullopt, ++lane.seq};
                if (event.prompt) keys.pending = static_cast<const PendingPrompt&>(*event.prompt);
                actual.push_back(write_event_line(event.entry, keys).text);
            }
            // A vendor line counts as unknown when it gave no events and unknown_type_key also
            // names a type for it; a line that is silent for another reason leaves the counts
            // alone.
            if (actual.empty()) {
                if (auto key = unknown_type_key(dialect.kind(), fed)) {
                    ++lane.unknown;
                    // Keeps the first eight distinct names while the count goes on: nine lines of
                    // nine different types give unknown=9 but eight names.
                    if (lane.unknown_types.size() < 8 &&
                        std::find(lane.unknown_types.begin(), lane.unknown_types.end(), *key) == lane.unknown_types.end())
                        lane.unknown_types.push_back(*key);
                }
            }
        } else if (line[0] == '{') {
            if (next >= actual.size()) {
                ADD_FAILURE() << where << ": expected an event line, got none: " << line;
                continue;
            }
            // Claims the event before comparing, so one wrong line does not shift the comparisons
            // after it.
            std::string got = actual[next++];
            std::string expected = line;
            if (const auto at = expected.find(kNow); at != std::string::npos) {
                // The event was stamped now: the stamp must lie within a minute of the test's clock.
                const auto stamp_at = got.find("\"ts\":\"");
                ASSERT_NE(stamp_at, std::string::npos) << where;
                // The opening "ts":" is six characters long, so the search for the closing quote
                // starts at the stamp's first digit. The bounds below are compared as text, which
                // relies on format_timestamp giving stamps whose text order is their time order.
                const auto stamp_end = got.find('"', stamp_at + 6);
                const std::string stamp = got.substr(stamp_at + 6, stamp_end - stamp_at - 6);
                EXPECT_GE(stamp, now_stamp(std::chrono::seconds(-60))) << where;
                EXPECT_LE(stamp, now_stamp(std::chrono::seconds(60))) << where;
                // Swaps the whole field, closing quote included, for the placeholder, so the
                // comparison below still covers the rest of the line exactly.
                got.replace(stamp_at, stamp_end + 1 - stamp_at, kNow);
            }
            EXPECT_EQ(got, expected) << where;
        } else if (line[0] == '=') {
            finish_input(i);
            // "key=value" pairs split at blanks; a word without "=" continues the value before it.
            std::istringstream words(line.substr(1));
            std::vector<std::pair<std::string, std::string>> checks;
            // "pending=r1:my tool state=IDLE" gives pending the value "r1:my tool". Words are
            // rejoined with one blank, so a run of blanks in the file counts as one.
            for (std::string word; words >> word;) {
                const auto eq = word.find('=');
                if (eq != std::string::npos) checks.emplace_back(word.substr(0, eq), word.substr(eq + 1));
                else if (!checks.empty()) checks.back().second += " " + word;
                else ADD_FAILURE() << where << ": bad checkpoint " << word;
            }
            for (const auto& [key, value] : checks) check(key, value, dialect, lane, pending, where);
        } else {
            ADD_FAILURE() << where << ": unreadable case line: " << line;
        }
    }
    finish_input(lines.size());
}

std::string pairs_summary(const std::map<std::string, std::string>& pairs) {
    std::string summary;
    for (const auto& [key, value] : pairs) summary += (summary.empty() ? "" : ",") + key + ":" + value;
    return summary;
}

std::vector<std::filesystem::path> translator_cases(const std::string& dialect) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(VORN_FIXTURES_DIR) / "quon-zire" / "translators" / dialect;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".case") files.push_back(entry.path());
    }
    // directory_iterator gives entries in no set order; sorting keeps the order of the tests the
    // same between runs.
    std::sort(files.begin(), files.end());
    return files;
}

std::string case_name(const std::filesystem::path& file) {
    std::string name = file.stem().string();
    // GoogleTest accepts only letters, digits and underscores in parameter names. Stems that
    // differ just in punctuation, such as "a-b" and "a_b", end up with the same name. The cast
    // matters because isalnum is undefined for negative values.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace quon::test
