#pragma once
// The commented configuration file written at first launch: every setting the application knows,
// visible and documented in one place. It carries over the palette, the video tile's switch and the
// exempt applications that older versions kept in the user defaults.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::DefaultConfigText {

// The default playlist of the video tile.
inline constexpr std::array<std::string_view, 6> kVideos{"jfKfPfyJRdk", "4xDzrJKXOOY", "5yx6BWlEVcY",
                                                         "rUxyKA_-grg", "lTRiuFIWV54", "7NOSDKb0HlU"};

// The text, 81 lines without a final line feed. A theme name that cannot be written as a string
// value gives "Coral"; exempt identifiers that cannot be written are left out.
std::string build(std::string_view themeName, bool tvOn, std::vector<std::string> exemptApps);

}  // namespace vorn::DefaultConfigText
