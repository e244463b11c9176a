#include "Platform/ui/TextsDriverCommand.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/DriverCommands.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn::TextsDriverCommand {

using nlohmann::json;

namespace {

// Where a layer lies on the desk: its frame carried up through its superlayers (origin top left,
// y down, as the layer tree lays out) to the window's content, whose top left is `origin`.
json deskFrame(const Layer& layer, CGPoint origin) {
    CGRect r = layer.frame();
    for (const Layer* up = layer.superlayer(); up; up = up->superlayer()) {
        const CGRect f = up->frame();
        r = r.offsetBy(f.minX() - up->bounds.minX(), f.minY() - up->bounds.minY());
        if (!up->superlayer()) r = r.offsetBy(-f.minX(), -f.minY());  // the content's own place is `origin`
    }
    return json::array({origin.x + r.minX(), origin.y + r.minY(), r.width(), r.height()});
}

std::vector<Reader>& readers() {
    static std::vector<Reader> all;
    return all;
}

std::optional<std::string> textOf(const View& view) {
    if (const auto* field = dynamic_cast<const TextField*>(&view)) return field->stringValue();
    for (const auto& reader : readers())
        if (auto text = reader(view)) return text;
    return std::nullopt;
}

// `focused` is the view that takes the keys typed now: the key window's first responder.
void fieldTexts(const View& view, CGPoint origin, const Responder* focused, json& out) {
    if (view.isHidden()) return;
    json entry;
    if (auto text = textOf(view); text && !text->empty())
        entry = {{"text", *text}, {"frame", deskFrame(*view.layer(), origin)}};
    else if (const auto* field = dynamic_cast<const TextField*>(&view); field && !field->shownPlaceholder().empty())
        // An empty field reads its placeholder, as Accessibility reads a field's placeholder value.
        entry = {{"text", field->shownPlaceholder()}, {"placeholder", true}, {"frame", deskFrame(*view.layer(), origin)}};
    if (!entry.is_null()) {
        if (&view == focused) entry["focused"] = true;
        out.push_back(std::move(entry));
    }
    for (const auto& sub : view.subviews()) fieldTexts(*sub, origin, focused, out);
}

void layerTexts(const Layer& layer, CGPoint origin, json& out) {
    if (layer.hidden) return;
    if (const auto* text = dynamic_cast<const TextLayer*>(&layer)) {
        const std::string shown = text->displayedText().string();
        if (!shown.empty()) out.push_back({{"text", shown}, {"frame", deskFrame(layer, origin)}});
    }
    for (const auto& sub : layer.sublayers()) layerTexts(*sub, origin, out);
}

}  // namespace

Result<json, std::string> run(const json& request) {
    const bool one = request.contains("window");
    if (one && !request["window"].is_number_unsigned()) return tl::unexpected(std::string("window must be a window number"));
    const auto screens = Application::shared().windowServer().screens();
    const double primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    json windows = json::array();
    for (Window* window : Application::shared().windows()) {
        if (one ? window->windowNumber() != request["window"].get<uint32_t>() : !window->isVisible()) continue;
        json texts = json::array();
        if (const auto& content = window->contentView()) {
            // The content fills the window; the window's frame is in screen coordinates (y up).
            const CGRect f = window->frame();
            const CGPoint origin = deskPointFromAppKit(CGPoint{f.minX(), f.maxY()}, primaryHeight);
            fieldTexts(*content, origin, window->isKeyWindow() ? window->firstResponder() : nullptr, texts);
            if (content->layer()) layerTexts(*content->layer(), origin, texts);
        }
        windows.push_back({{"window", window->windowNumber()}, {"title", window->title()}, {"texts", texts}});
    }
    if (one && windows.empty()) return tl::unexpected("no window " + std::to_string(request["window"].get<uint32_t>()));
    return json{{"windows", windows}};
}

void addReader(Reader reader) { readers().push_back(std::move(reader)); }

void install(DriverCommands& driver) { driver.addCommand("texts", run); }

}  // namespace vorn::TextsDriverCommand
