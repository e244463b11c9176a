#pragma once
// The document viewer's words and small rules: size labels, its refusals, the note shown for a file
// it cannot preview, and the recent list (newest first, no repeats, five kept).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ViewerTexts {

inline constexpr uint64_t sizeCap = 25'165'824;  // 24 MiB
inline constexpr size_t recentsKept = 5;

// "512 B", "12 KB", "3.4 MB".
std::string byteLabel(uint64_t bytes);
// "file is 28 MB — Vorn shows documents up to 24 MB" (whole MiB, fractions dropped).
std::string tooLarge(uint64_t bytes);
std::string noSuchFile(std::string_view path);
std::string couldNotRead(std::string_view name);
std::string notDecodable(std::string_view name);
// The markdown note for a file without preview.
std::string binaryNote(std::string_view name, std::string_view path, uint64_t bytes);
// `shown` first, other entries equal to it dropped, at most five kept.
std::vector<std::string> recentsAfter(std::vector<std::string> recents, const std::string& shown);
// A recents menu item: "● " for the current one, the name, three blanks, the folder in home form.
std::string recentTitle(std::string_view path, bool current, std::string_view home);

}  // namespace vorn::ViewerTexts
