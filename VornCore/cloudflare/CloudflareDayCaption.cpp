// The chart's weekday captions: parsed and formatted in UTC, so that a day never shifts to its
// neighbour in a zone west of UTC.
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cctype>
#include <ctime>

#include "VornCore/cloudflare/CloudflareDashboard.h"

namespace vorn::Cloudflare {

namespace {

std::optional<double> utcMidnight(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    // Checking each digit first means std::stoi below can neither throw nor accept a sign or
    // blank.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return std::nullopt;
    const int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // timegm normalises the struct it is given, so it works on a copy: 30 February turns into a
    // day in March, and the comparison below detects the change. The range test above cannot, as
    // it allows 31 days in any month.
    std::tm check = tm;
    const std::time_t t = timegm(&check);
    if (check.tm_mday != day || check.tm_mon != month - 1) return std::nullopt;  // 2026-02-30 and the like
    return double(t);
}

}  // namespace

std::string dayCaption(const std::string& date, int64_t requests, const std::string& locale) {
    std::string weekday;
    if (auto midnight = utcMidnight(date)) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale language = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
        icu::SimpleDateFormat format(icu::UnicodeString("EEE"), language, status);
        if (U_SUCCESS(status)) {
            // The formatter takes ownership of the new zone, so it must not be deleted here.
            // Without it, the default zone would apply and could show the previous weekday.
            format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
            icu::UnicodeString out;
            // ICU dates are in milliseconds, while utcMidnight returns seconds.
            format.format(*midnight * 1000.0, out);
            out.toUTF8String(weekday);
        }
    }
    return weekday + " " + count(requests);
}

}  // namespace vorn::Cloudflare
