/*
 * Stamps and assembles new event entries. new_record_entry takes the caller's time stamp or makes
 * one from the system clock through format_timestamp, then moves everything into an entry of the
 * current format version. format_timestamp works out the civil date with integer arithmetic alone,
 * so neither locale nor time zone affects it.
 */
#include "quon-zera/RecordEntry.h"

#include <algorithm>
#include <chrono>

namespace quon {
namespace {

// Whole number division rounded toward minus infinity.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Built-in division drops the fraction toward zero, so an inexact quotient of operands with
    // unlike signs is one too high: -1 / 146097 gives 0 and is corrected to -1.
    std::int64_t quotient = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --quotient;
    return quotient;
}

// Expects a value that is not negative, as a minus sign would end up behind the zeros. Values
// wider than `width` are written in full.
void append_padded(std::string& out, std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out.append(digits);
}

}  // namespace

std::string format_timestamp(std::int64_t seconds, std::uint32_t milliseconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    if (second_of_day < 0) {  // rounds toward minus infinity without overflowing at the extremes
        --days;
        second_of_day += 86400;
    }
    // Civil date from days, with years counted from 1 March of the proleptic Gregorian calendar.
    const std::int64_t z = days + 719468;
    // The calendar repeats every 400 years, or 146097 days. For 1970-01-01, z = 719468 gives era
    // 4, doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1 and year 369 + 1600 + 1 =
    // 1970.
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next civil
    // year.
    const std::int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);

    std::string out;
    out.reserve(24);
    if (year < 0) out.push_back('-');
    append_padded(out, year < 0 ? -year : year, 4);
    out.push_back('-');
    append_padded(out, month, 2);
    out.push_back('-');
    append_padded(out, day, 2);
    out.push_back('T');
    append_padded(out, second_of_day / 3600, 2);
    out.push_back(':');
    append_padded(out, second_of_day % 3600 / 60, 2);
    out.push_back(':');
    append_padded(out, second_of_day % 60, 2);
    out.push_back('.');
    append_padded(out, std::min<std::uint32_t>(milliseconds, 999), 3);
    out.push_back('Z');
    return out;
}

RecordEntry new_record_entry(std::string session_id, std::optional<std::string> ts, AgentEvent event) {
    if (!ts) {
        using namespace std::chrono;
        // A clock set before 1970 counts as the epoch itself.
        const auto since_epoch = std::max<std::int64_t>(
            0, duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        // Splitting whole milliseconds keeps the remainder within 0 to 999: 1234 gives second 1
        // and 234 milliseconds.
        ts = format_timestamp(since_epoch / 1000, static_cast<std::uint32_t>(since_epoch % 1000));
    }
    return RecordEntry{kRecordFormatVersion, std::move(*ts), std::move(session_id), std::move(event)};
}

}  // namespace quon
