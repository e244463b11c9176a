/*
 * Converts between written time stamps, Unix times and the system clock's time points. Parsing
 * checks the fixed positions first, then the calendar ranges, the fraction and the zone, and
 * finally hands UTC seconds and microseconds to the range-checked conversion. Any step that fails
 * gives nothing instead of a nearby date.
 */
#include "VornCore/transcripts/IsoDate.h"

#include <cmath>

namespace vorn::IsoDate {
namespace {

bool digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Counts days from 1970-01-01, negative before it. Years are taken to start in March, so the leap
// day falls at the end and month lengths follow one formula. For 1970-01-01 the year becomes 1969,
// era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is
// 0.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years too, which keeps the year of era within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

int daysInMonth(int y, int m) {
    static const int table[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return table[m - 1];
}

}  // namespace

std::optional<Date> parse(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The length test must come before the single-character tests, which index up to position 19.
    if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second) || s[19] != '.')
        return std::nullopt;
    // The month is checked before daysInMonth uses it as a table index. A leap second written as
    // 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    size_t i = 20;
    long long micros = 0;
    int fractionDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Digits after the sixth are read but dropped: ".1234567" gives 123456.
        if (fractionDigits < 6) micros = micros * 10 + (s[i] - '0');
        ++fractionDigits;
        ++i;
    }
    if (fractionDigits == 0) return std::nullopt;
    // Scales a short fraction up to microseconds: ".345" gives 345000.
    for (int k = fractionDigits; k < 6; ++k) micros *= 10;
    long long offsetSeconds = 0;
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        // The offset is subtracted below to reach UTC: 11:30:12 at +02:00 has 7200 seconds taken
        // off and becomes 09:30:12.
        offsetSeconds = (oh * 3600LL + om * 60LL) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    long long secs = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400LL +
                     hour * 3600LL + minute * 60LL + second - offsetSeconds;
    return fromUnix(secs, micros);
}

std::optional<Date> fromUnix(long long seconds, long long micros) {
    using std::chrono::microseconds;
    // Checked in seconds first, so that the product below cannot overflow either.
    const long long limit = std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count() + 1;
    if (seconds > limit || seconds < -limit || micros > 1000000 || micros < -1000000) return std::nullopt;
    const long long total = seconds * 1000000LL + micros;
    if (total > std::chrono::duration_cast<microseconds>(Date::duration::max()).count() ||
        total < std::chrono::duration_cast<microseconds>(Date::duration::min()).count())
        return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(microseconds(total)));
}

std::optional<Date> fromMilliseconds(double ms) {
    double seconds = ms / 1000.0;
    // The system clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e9) return std::nullopt;
    // 9.0e9 seconds is about 285 years, inside the clock's range, so this cast cannot overflow.
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

long long milliseconds(Date date) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

}  // namespace vorn::IsoDate
