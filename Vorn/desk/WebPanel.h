#pragma once
// One open web panel of the catalogue. The page itself is not drawn here: the panel is its window,
// managed under the entry's name, and the red-alert callback the page would call.
#include <functional>
#include <memory>
#include <string>

#include "VornCore/shell/WebPanelCatalog.h"

namespace vorn {

class Window;

class WebPanel {
public:
    explicit WebPanel(const WebPanelCatalog::Entry& entry);
    const std::string name;
    const std::string url;
    const std::shared_ptr<Window> window;
    // The page asks for (true) or clears (false) the red alert.
    std::function<void(bool)> onAlert;
};

}  // namespace vorn
