#include "Platform/ui/WindowRenderer.h"

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

Result<void, std::string> WindowRenderer::writeWindowPNG(Window& window, const std::string& path, double scale) {
    return window.render(scale).writePNG(path);
}

Result<void, std::string> WindowRenderer::renderDisplay(uint32_t displayID, const std::string& path, double scale) {
    auto& app = Application::shared();
    auto paintOwn = [&app](uint32_t number, GraphicsContext& ctx) {
        if (Window* w = app.windowWithNumber(number); w && w->isVisible()) w->drawInto(ctx);
    };
    std::string error;
    if (!app.windowServer().renderDisplay(displayID, path, scale, paintOwn, &error)) return tl::unexpected(error);
    return {};
}

}  // namespace vorn
