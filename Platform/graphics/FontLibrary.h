#pragma once
// The project's own font folder (the look's display faces, installed by scripts/setup), made
// known to fontconfig before the first font is looked up, so that every lookup and every text
// layout sees its faces. The folder is $VORN_FONT_DIR when set, else the one the build names.
#include <string>

namespace vorn::FontLibrary {

// Registers the folder once per process; later calls do nothing. True when its faces are known.
bool registerProjectFonts();
// The folder registerProjectFonts uses.
std::string projectFontFolder();

}  // namespace vorn::FontLibrary
