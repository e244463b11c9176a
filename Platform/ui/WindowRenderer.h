#pragma once
// Screenshots: one window of this application, or a whole display as the window server shows it
// (other applications' windows framed with their titles and names, this application's windows as
// their rendered layer trees, in window-server order), written to PNG.
#include <cstdint>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class Window;

namespace WindowRenderer {

Result<void, std::string> writeWindowPNG(Window& window, const std::string& path, double scale = 2);
// `scale` 0: the display's backing scale.
Result<void, std::string> renderDisplay(uint32_t displayID, const std::string& path, double scale = 0);

}  // namespace WindowRenderer
}  // namespace vorn
