/*
 * Writes PNG screenshots by two routes: a single window is rendered in this process and saved,
 * while a whole display is left to the window server link, whose error text becomes the failed
 * result.
 */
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
    std::string error;
    if (!Application::shared().windowServer().renderDisplay(displayID, path, scale, &error)) return tl::unexpected(error);
    return {};
}

}  // namespace vorn
