#pragma once
// Screen text kept or shown outside its terminal (the side log of unread screens, the mode warning)
// with every word that looks like a credential masked, and the time stamp of a side-log record.
#include <string>
#include <string_view>

#include "VornCore/transcripts/IsoDate.h"

namespace vorn::ScreenMask {

inline constexpr std::string_view kMask = "\u2022\u2022\u2022\u2022";

// Line breaks and blanks stay; each word that looks secret becomes the mask.
std::string masked(std::string_view screen);
// "YYYY-MM-DDTHH:MM:SSZ" in UTC.
std::string isoSeconds(Date at);

}  // namespace vorn::ScreenMask
