#pragma once
// Display rules of the Messages tile over the provider's values: conversation rows with day labels and
// one new-messages divider, compact ages, the merge of a refreshed page, search highlight ranges, the
// source switcher, initials, the user's own reaction, the send length and delivery states. Pure; any
// thread may call them. Times are seconds since 1970; `now` and the calendar are passed in.
#include "VornCore/messages/MessagesProvider.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::MessagesProvider {

// One row of the conversation view.
struct ThreadRow {
    enum class Kind { message, day, newDivider };
    Kind kind = Kind::newDivider;
    Message message;  // message rows
    std::string day;  // day rows: the label

    static ThreadRow messageRow(Message m) { return {Kind::message, std::move(m), {}}; }
    static ThreadRow dayRow(std::string label) { return {Kind::day, {}, std::move(label)}; }
    static ThreadRow divider() { return {}; }
    bool operator==(const ThreadRow&) const = default;
};

// The user's calendar: its ICU calendar name and its time zone id.
struct Calendar {
    std::string identifier = "gregorian";
    std::string timeZone = "UTC";
};

// A stretch of a UTF-8 text in bytes.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// The six emoji of a bubble's reaction menu, in menu order.
inline const std::array<std::string_view, 6> quickReactions = {"👍", "\u2764\uFE0F", "😂", "😮", "😢", "🙏"};

std::vector<ThreadRow> rows(const std::vector<Message>& messages, std::optional<double> newSince, double now,
                            const Calendar& calendar);
std::string dayLabel(double time, double now, const Calendar& calendar);
std::optional<std::string> age(double time, double now);
// A time in a few characters: "h:mm a" today, "EEE h:mm a" less than six days back, else "MMM d".
std::string shortTime(double time, double now, const Calendar& calendar);
std::vector<Message> merge(const std::vector<Message>& shown, const std::vector<Message>& fetched);
// Case- and diacritic-insensitive matches of the trimmed query, left to right, never overlapping.
std::vector<TextRange> matchRanges(std::string_view query, std::string_view text);
std::vector<Health::Source> switcherSources(const std::optional<Health>& health, const std::vector<Thread>& threads,
                                            const std::set<std::string>& everConnected);
std::string initials(std::string_view name);
std::vector<Reaction> applyingMine(const std::optional<std::string>& emoji, std::vector<Reaction> reactions);
bool reflects(const std::optional<std::string>& emoji, const std::vector<Reaction>& reactions);
// Unicode scalars of the text trimmed of white space and line breaks: how the provider counts.
std::size_t sendLength(std::string_view text);
Delivery delivery(const std::optional<std::string>& status);

}  // namespace vorn::MessagesProvider
