#include "VornCore/messages/MessagesDisplay.h"

#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <fmt/format.h>

namespace vorn::MessagesProvider {
namespace {

constexpr double msPerSecond = 1000.0;

std::unique_ptr<icu::Calendar> makeCalendar(const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(("en_US_POSIX@calendar=" + calendar.identifier).c_str());
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status)) return nullptr;
    return cal;
}

// The start of the calendar day that holds `time` (ICU milliseconds).
std::optional<UDate> startOfDay(icu::Calendar& cal, UDate time) {
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(time, status);
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    UDate start = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return start;
}

std::string format(icu::Calendar& cal, const char* pattern, UDate time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return "";
    formatter.setCalendar(cal);
    icu::UnicodeString out;
    formatter.format(time, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

// The first character of the word that counts as a letter; empty when it has none.
std::string firstLetter(std::string_view word) {
    for (std::string_view c : UnicodeText::graphemeClusters(word)) {
        std::size_t i = 0;
        if (u_isUAlphabetic(UChar32(UnicodeText::next(c, i)))) return std::string(c);
    }
    return "";
}

std::string initialsOfWords(const std::vector<std::string_view>& words) {
    std::string letters;
    int found = 0;
    for (std::string_view w : words) {
        std::string l = firstLetter(w);
        if (l.empty()) continue;
        letters += l;
        if (++found == 2) break;
    }
    return found == 0 ? "#" : UnicodeText::upper(letters);
}

}  // namespace

std::string dayLabel(double time, double now, const Calendar& calendar) {
    auto cal = makeCalendar(calendar);
    if (!cal || !std::isfinite(time) || !std::isfinite(now)) return "";
    const UDate t = time * msPerSecond, n = now * msPerSecond;
    auto day = startOfDay(*cal, t);
    auto today = startOfDay(*cal, n);
    if (day && today && *day == *today) return "Today";
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(n, status);
    cal->add(UCAL_DATE, -1, status);
    if (U_SUCCESS(status)) {
        auto yesterday = startOfDay(*cal, cal->getTime(status));
        if (U_SUCCESS(status) && day && yesterday && *day == *yesterday) return "Yesterday";
    }
    std::optional<int32_t> days;
    if (day && today) {
        status = U_ZERO_ERROR;
        cal->setTime(*day, status);
        int32_t difference = cal->fieldDifference(*today, UCAL_DATE, status);
        if (U_SUCCESS(status)) days = difference;
    }
    if (days && *days <= 6) return format(*cal, "EEEE", t);
    status = U_ZERO_ERROR;
    cal->setTime(t, status);
    int32_t year = cal->get(UCAL_EXTENDED_YEAR, status);
    cal->setTime(n, status);
    int32_t thisYear = cal->get(UCAL_EXTENDED_YEAR, status);
    return format(*cal, U_SUCCESS(status) && year == thisYear ? "EEE, MMM d" : "MMM d, yyyy", t);
}

std::vector<ThreadRow> rows(const std::vector<Message>& messages, std::optional<double> newSince, double now,
                            const Calendar& calendar) {
    std::vector<ThreadRow> out;
    std::string previous;
    bool dividerPlaced = false;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Message& m = messages[i];
        std::string label = dayLabel(m.ts, now, calendar);
        if (i == 0 || label != previous) out.push_back(ThreadRow::dayRow(label));
        previous = std::move(label);
        if (!dividerPlaced && newSince && m.dir == Message::Direction::inbound && m.ts > *newSince) {
            out.push_back(ThreadRow::divider());
            dividerPlaced = true;
        }
        out.push_back(ThreadRow::messageRow(m));
    }
    return out;
}

std::string shortTime(double time, double now, const Calendar& calendar) {
    auto cal = makeCalendar(calendar);
    if (!cal || !std::isfinite(time) || !std::isfinite(now)) return "";
    const UDate t = time * msPerSecond;
    auto day = startOfDay(*cal, t);
    auto today = startOfDay(*cal, now * msPerSecond);
    if (day && today && *day == *today) return format(*cal, "h:mm a", t);
    if (now - time < 518400) return format(*cal, "EEE h:mm a", t);
    return format(*cal, "MMM d", t);
}

std::optional<std::string> age(double time, double now) {
    double difference = now - time;
    if (std::isnan(difference)) return std::nullopt;
    if (difference < 60) return "now";
    if (difference < 3600) return fmt::format("{}m", static_cast<long long>(difference / 60));
    if (difference < 86400) return fmt::format("{}h", static_cast<long long>(difference / 3600));
    if (difference < 604800) return fmt::format("{}d", static_cast<long long>(difference / 86400));
    return std::nullopt;
}

std::vector<Message> merge(const std::vector<Message>& shown, const std::vector<Message>& fetched) {
    std::map<std::string, Message> byID;
    for (const Message& m : shown) byID.emplace(m.id, m);  // the first occurrence stands
    for (const Message& m : fetched) byID.insert_or_assign(m.id, m);
    std::vector<Message> out;
    out.reserve(byID.size());
    for (auto& [id, m] : byID) out.push_back(std::move(m));
    std::stable_sort(out.begin(), out.end(), [](const Message& a, const Message& b) {
        if (a.ts != b.ts) return a.ts < b.ts;
        return a.id < b.id;
    });
    return out;
}

std::vector<TextRange> matchRanges(std::string_view query, std::string_view text) {
    std::vector<TextRange> out;
    std::string needle = UnicodeText::folded(UnicodeText::trimSpaces(query));
    if (needle.empty()) return out;
    // Fold character by character, remembering where each character's folded form starts, so that a
    // match found in the folded text maps back to whole characters of the original.
    std::string haystack;
    std::map<std::size_t, std::size_t> foldedStart;  // folded offset -> original offset
    std::size_t original = 0;
    for (std::string_view c : UnicodeText::graphemeClusters(text)) {
        foldedStart.emplace(haystack.size(), original);
        haystack += UnicodeText::folded(c);
        original += c.size();
    }
    foldedStart.emplace(haystack.size(), original);
    std::size_t from = 0;
    while (from <= haystack.size()) {
        std::size_t at = haystack.find(needle, from);
        if (at == std::string::npos) break;
        auto start = foldedStart.find(at);
        auto end = foldedStart.find(at + needle.size());
        if (start == foldedStart.end() || end == foldedStart.end()) {
            from = at + 1;  // the match cuts a character: not a match of whole characters
            continue;
        }
        out.push_back({start->second, end->second - start->second});
        from = at + needle.size();
    }
    return out;
}

std::vector<Health::Source> switcherSources(const std::optional<Health>& health, const std::vector<Thread>& threads,
                                            const std::set<std::string>& everConnected) {
    if (!health) return {};
    std::set<std::string> named;
    for (const Thread& t : threads)
        if (t.source) named.insert(*t.source);
    std::vector<Health::Source> kept;
    for (const auto& s : health->sources)
        if (s.healthy || named.count(s.id) || everConnected.count(s.id)) kept.push_back(s);
    if (kept.size() < 2) return {};
    return kept;
}

bool Thread::isUnread(double seenTS) const {
    if (lastFromMe) return false;
    if (lastStatus && UnicodeText::lower(*lastStatus) == "read") return false;
    double mark = hubSeenTS ? std::max(seenTS, *hubSeenTS) : std::max(seenTS, 0.0);
    return lastTS > mark;
}

std::string initials(std::string_view name) { return initialsOfWords(UnicodeText::split(name, ' ', false)); }

std::string Sender::initials() const { return MessagesProvider::initials(name); }

std::string Thread::initials() const {
    if (isGroup && members.size() >= 2) return initialsOfWords({members[0], members[1]});
    return MessagesProvider::initials(name);
}

std::vector<Reaction> applyingMine(const std::optional<std::string>& emoji, std::vector<Reaction> reactions) {
    std::vector<Reaction> out;
    out.reserve(reactions.size() + 1);
    for (Reaction& r : reactions) {
        if (!r.mine) out.push_back(std::move(r));
        else if (r.count > 1) {
            r.count -= 1;
            r.mine = false;
            out.push_back(std::move(r));
        }
    }
    if (!emoji) return out;
    for (Reaction& r : out) {
        if (r.emoji == *emoji) {
            r.count += 1;
            r.mine = true;
            return out;
        }
    }
    out.push_back(Reaction{*emoji, 1, true, {}});
    return out;
}

bool reflects(const std::optional<std::string>& emoji, const std::vector<Reaction>& reactions) {
    for (const Reaction& r : reactions)
        if (r.mine) return emoji && *emoji == r.emoji;
    return !emoji;
}

std::size_t sendLength(std::string_view text) {
    std::string_view trimmed = UnicodeText::trimWhite(text);
    std::size_t count = 0, i = 0;
    while (i < trimmed.size()) {
        UnicodeText::next(trimmed, i);
        ++count;
    }
    return count;
}

Delivery delivery(const std::optional<std::string>& status) {
    if (!status) return Delivery::sent;
    std::string word = UnicodeText::lower(*status);
    if (UnicodeText::startsWith(word, "failed")) return Delivery::failed;
    if (word == "sending" || word == "pending") return Delivery::pending;
    if (word == "delivered") return Delivery::delivered;
    if (word == "read") return Delivery::read;
    return Delivery::sent;
}

}  // namespace vorn::MessagesProvider
