// Application locations and file icons of the workspace. The desk's applications are "installed" in
// /Applications under their names; their icons are drawn from the desk file's colour and initial.
#include <algorithm>

#include "Platform/desk/WindowSystem.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/PlaceholderIcon.h"

namespace vorn {

namespace {

constexpr double kIconPoints = 128;
constexpr double kIconScale = 2;

std::string locationOf(const DeskApplication& app) {
    std::string name = app.name.empty() ? app.bundle : app.name;
    std::replace(name.begin(), name.end(), '/', ':');  // as the Finder shows a slash in a file name
    return "/Applications/" + name + ".app";
}

// The colour the desk file gives the application, else one that its bundle always gets.
Color plateColour(const DeskApplication& app) {
    if (auto given = Color::fromHex(app.color)) return *given;
    uint32_t h = 2166136261u;
    for (unsigned char c : app.bundle.empty() ? app.name : app.bundle) h = (h ^ c) * 16777619u;
    return Color::hsb((h % 360) / 360.0, 0.6, 0.6);  // dark enough for white ink at every hue
}

Image documentIcon() {
    Bitmap bmp(int(kIconPoints * kIconScale), int(kIconPoints * kIconScale));
    GraphicsContext ctx(bmp, kIconScale);
    CGRect page(kIconPoints * 0.2, kIconPoints * 0.08, kIconPoints * 0.6, kIconPoints * 0.84);
    ctx.setFillColor(Color::white());
    ctx.fill(page);
    ctx.setStrokeColor(Color::white(0.6));
    ctx.setLineWidth(2);
    ctx.stroke(page.insetBy(1, 1));
    return Image(bmp, kIconScale);
}

}  // namespace

std::optional<std::string> NSWorkspace::urlForApplication(const std::string& bundleIdentifier) const {
    if (bundleIdentifier.empty()) return std::nullopt;
    for (const DeskApplication& app : WindowSystem::current()->applications())
        if (app.bundle == bundleIdentifier) return locationOf(app);
    return std::nullopt;
}

Image NSWorkspace::iconForFile(const std::string& path) const {
    for (const DeskApplication& app : WindowSystem::current()->applications())
        if (locationOf(app) == path) {
            // The application's own icon where it gives one, else its plate.
            if (auto own = WindowSystem::current()->applicationIcon(app.pid, int(kIconPoints * kIconScale)))
                return Image(own->bitmap(), kIconScale);
            return letterAppIcon(app.name.empty() ? app.bundle : app.name, plateColour(app), kIconPoints, kIconScale);
        }
    return documentIcon();
}

}  // namespace vorn
