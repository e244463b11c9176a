#pragma once
// Where a render command (a ring frame, a sample bubble, the thoughts drawer, the skins' golden
// pictures) may write: inside the user's home folder or the temporary folder, and for a picture only
// under a ".png" name, so that a caller of the control socket can make no file of its choosing
// anywhere else.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::RenderTarget {

enum class Kind { picture, folder };

// Why nothing may be written at `resolved` (an absolute path whose folders' links are resolved),
// named `shown` as the caller wrote it; nothing when it may. `roots` are the allowed folders, their
// links resolved too. A root itself is no picture's name but may be a folder of pictures.
std::optional<std::string> refusal(std::string_view shown, std::string_view resolved,
                                   const std::vector<std::string>& roots, Kind kind);

}  // namespace vorn::RenderTarget
