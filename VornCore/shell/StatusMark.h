#pragma once
// The status item's mark: "VORN", with the workspace number in the plain look and the unread count
// after an envelope, drawn in an image at least 28 points wide and 18 high.
#include <string>

namespace vorn::StatusMark {

inline constexpr double minimumWidth = 28;
inline constexpr double height = 18;

// "VORN", "VORN 3" (plain look, workspace 3), "VORN 2 ✉3" (3 unread).
std::string text(bool plain, int shownWorkspace, int unreadTexts);
// The image width for a measured text width: the text plus 6 points, never below 28.
double width(double textWidth);

}  // namespace vorn::StatusMark
