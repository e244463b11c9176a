#include "VornCore/usage/VornTime.h"

#include <chrono>
#include <string>

#include "VornCore/transcripts/IsoDate.h"

namespace vorn::VornTime {

namespace {
std::optional<double> seconds(std::optional<Date> date) {
    if (!date) return std::nullopt;
    return std::chrono::duration<double>(date->time_since_epoch()).count();
}
}  // namespace

std::optional<double> parse(std::string_view text) {
    if (auto withFraction = IsoDate::parse(text)) return seconds(withFraction);
    // Without a fraction the zone follows the seconds directly: the same parse with ".0" put there.
    if (text.size() < 20 || text.size() > 64) return std::nullopt;
    const char after = text[19];
    if (after != 'Z' && after != '+' && after != '-') return std::nullopt;
    std::string plain(text.substr(0, 19));
    plain += ".0";
    plain += text.substr(19);
    return seconds(IsoDate::parse(plain));
}

}  // namespace vorn::VornTime
