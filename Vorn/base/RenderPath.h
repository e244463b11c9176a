#pragma once
// The file a render command writes, checked before anything is drawn: the path as the caller gave
// it (a leading "~" is the home folder), its folder's links resolved, inside the home folder or the
// temporary folder, a picture named "*.png" and no link itself. The refusal is the text the command
// answers with (code 1).
#include <string>

#include "VornCore/Result.h"

namespace vorn::RenderPath {

// The path to write a picture to.
Result<std::string, std::string> picture(const std::string& path);
// The folder to write pictures into (made when missing, below an allowed folder).
Result<std::string, std::string> folder(const std::string& path);

}  // namespace vorn::RenderPath
