/*
 * Answers the desk driver's requests about live web views. `install` registers `run` under "web",
 * and `run` takes one JSON request: "list" reports on the views, while the other actions pick one
 * view by its index and call straight into it. The index is a place in `WebView::all()` at the
 * time of the request, so it shifts when an earlier view goes away. Refusals come back as error
 * text, not as exceptions of their own.
 */
#include "Platform/web/WebDriverCommand.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/DriverCommands.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebView.h"

namespace vorn::WebDriverCommand {

using nlohmann::json;

Result<json, std::string> run(const json& request) {
    // A request with no "do", or one that is not a string, counts as "list".
    std::string what = request.contains("do") && request["do"].is_string() ? request["do"].get<std::string>() : "list";
    auto views = WebView::all();
    if (what == "list") {
        json list = json::array();
        for (auto* view : views) {
            // A view without a program, such as one whose page runs in the engine, shows an empty
            // array here, not null.
            json shown = view->program() ? json(view->program()->shown()) : json::array();
            json resources = json::array();
            for (const auto& r : view->subresources()) resources.push_back({{"url", r.url}, {"status", r.status}});
            json entry{{"origin", view->baseURL()}, {"loaded", view->loaded()}, {"shown", shown},
                       {"fullscreen", view->inElementFullscreen()}, {"resources", resources}, {"notice", view->notice()}};
            // Where the page runs: in the engine (its title and the frames drawn so far), as text
            // because the engine is missing, or as text or its own program.
            if (const EnginePage* page = view->enginePage()) {
                entry["engine"] = "running";
                entry["title"] = page->title();
                entry["frames"] = page->framesShown();
                entry["asking"] = page->framesAsked();
                entry["url"] = page->url();
            } else {
                entry["engine"] = view->engineMissing() ? "missing" : "none";
            }
            list.push_back(entry);
        }
        return json{{"views", list}};
    }
    if (what == "post" || what == "click" || what == "close" || what == "crash" || what == "fullscreen" ||
        what == "exitFullscreen") {
        // Anything but an unsigned number picks view 0: a missing "view", a string, and also -1,
        // which JSON holds as a signed number.
        size_t index = request.contains("view") && request["view"].is_number_unsigned() ? request["view"].get<size_t>() : 0;
        if (index >= views.size()) return tl::unexpected(std::string("no such web view"));
        WebView* view = views[index];
        if (what == "click") {
            size_t link = request.contains("link") && request["link"].is_number_unsigned() ? request["link"].get<size_t>() : 0;
            if (!view->clickLink(link)) return tl::unexpected(std::string("no such link"));
            return json::object();
        }
        if (what == "close") {
            view->pageClosesItself();
            return json::object();
        }
        if (what == "fullscreen") {
            if (!view->requestElementFullscreen()) return tl::unexpected(std::string("full screen refused"));
            return json::object();
        }
        if (what == "exitFullscreen") {
            view->exitElementFullscreen();
            return json::object();
        }
        if (what == "crash") {
            view->terminateContentProcess();
            return json::object();
        }
        // The order matters: the page's own origin is the start, "origin" replaces it whole, and
        // "main" then sets the frame flag on whichever origin stands.
        ScriptMessageOrigin origin = view->pageOrigin();
        if (request.contains("origin") && request["origin"].is_string())
            origin = WebView::originOf(request["origin"].get<std::string>());
        if (request.contains("main") && request["main"].is_boolean()) origin.mainFrame = request["main"].get<bool>();
        std::string name = request.value("name", std::string("vorn"));
        // A request without "body" posts a JSON null. A name nobody handles is dropped by the
        // view, and the answer is still an empty object.
        view->postScriptMessage(name, request.contains("body") ? request["body"] : json(), origin);
        return json::object();
    }
    return tl::unexpected("web: no such request \"" + what + "\"");
}

void install(DriverCommands& driver) {
    driver.addCommand("web", run);
    // The line over a page (the engine missing, or what its owner says the page cannot do) is
    // where the driver reads the desk's texts.
    static bool reading = false;
    // The command goes to each driver passed in, but the reader is added once for the process, so
    // a second install does not make notices appear twice.
    if (reading) return;
    reading = true;
    TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
        const auto* web = dynamic_cast<const WebView*>(&view);
        if (!web || web->notice().empty()) return std::nullopt;
        return web->notice();
    });
}

}  // namespace vorn::WebDriverCommand
