// The compact texts of the dashboard: counts, byte sizes, ages and money. No locale anywhere: the
// decimal separator is always a full stop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn::Cloudflare {

namespace {

std::string printed(const char* format, double value) {
    char out[64];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// "%.1f" with every ".0" removed.
std::string oneDecimal(double value) {
    std::string text = printed("%.1f", value);
    for (auto at = text.find(".0"); at != std::string::npos; at = text.find(".0")) text.erase(at, 2);
    return text;
}

}  // namespace

// The middle range truncates while the others round to one decimal: 999,999 gives \"999K\", but
// 9,999 gives \"10K\". Negative numbers are printed in full.
std::string count(int64_t n) {
    if (n < 1000) return std::to_string(n);
    if (n < 10'000) return oneDecimal(double(n) / 1e3) + "K";
    if (n < 1'000'000) return std::to_string(n / 1000) + "K";
    if (n < 1'000'000'000) return oneDecimal(double(n) / 1e6) + "M";
    return oneDecimal(double(n) / 1e9) + "B";
}

// Units step by 1000, not 1024, and stop at TB, so larger sizes just grow in number. 1,500 gives
// \"1.5 KB\" and 250,000,000 gives \"250 MB\".
std::string bytes(int64_t n) {
    if (n < 1000) return std::to_string(n) + " B";
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double x = double(n) / 1000;
    std::size_t unit = 0;
    while (x >= 1000 && unit + 1 < std::size(units)) {
        x /= 1000;
        ++unit;
    }
    return printed(x >= 100 ? "%.0f" : "%.1f", x) + " " + units[unit];
}

std::string ago(std::optional<double> stamp, double now) {
    if (!stamp) return "\u2014";
    const double minutes = std::trunc((now - *stamp) / 60);
    // The negated test also catches NaN, and a stamp in the future reads NOW too.
    if (!(minutes >= 1)) return "NOW";
    const auto m = int64_t(std::min(minutes, 9e15));  // keeps the conversion defined for absurd stamps
    if (m <= 59) return std::to_string(m) + "M";
    if (m <= 2879) return std::to_string(m / 60) + "H";
    return std::to_string(m / 1440) + "D";
}

std::string dollars(double value) {
    // Takes the fewest decimals, from two to four, that read back as the same value: 0.5 gives
    // \"0.50\" and 0.015 gives \"0.015\". A finer price falls through to four.
    for (const char* format : {"%.2f", "%.3f", "%.4f"}) {
        const std::string text = printed(format, value);
        char* end = nullptr;
        double back = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) back = 0;
        if (std::fabs(back - value) < 1e-9) return text;
    }
    return printed("%.4f", value);
}

std::string Rate::label() const { return "$" + dollars(price) + "/" + unit; }

double Meter::fraction() const { return limit <= 0 ? 0 : double(used) / double(limit); }

// Parts of a rate unit are charged in proportion: 3 million used of 1 million, at 0.30 per
// million, costs 0.60. Usage within the limit costs 0, and a rate without a positive `per` gives
// no figure.
std::optional<double> Meter::overage() const {
    if (!rate || rate->per <= 0) return std::nullopt;
    const double excess = std::max(double(used) - double(limit), 0.0);
    return excess / double(rate->per) * rate->price;
}

// Shows the rate until the limit is passed, then the estimated cost; a meter without a rate cannot
// be charged.
std::string Meter::cost() const {
    if (!rate) return "CAPPED";
    if (!over()) return rate->label();
    return "\u2248$" + printed("%.2f", overage().value_or(0));
}

std::string Meter::readout() const {
    if (unit == Unit::bytes) return bytes(used) + " / " + bytes(limit);
    return count(used) + " / " + count(limit);
}

}  // namespace vorn::Cloudflare
