// libFuzzer target for what the viewer page and the disk hand the viewer: any text read as a page
// message (JSON), as a followed link, as an address to route through the "vorn:" scheme, and as a
// file head to sniff. A message is either ignored or well formed; a routed file never leaves its
// folder; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "VornCore/documents/DocumentType.h"
#include "VornCore/documents/SchemeRoute.h"
#include "VornCore/documents/ViewerBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto body = nlohmann::json::parse(text, nullptr, false);
    if (!body.is_discarded()) {
        if (auto message = ViewerBridge::parse(body)) {
            if (message->action == ViewerBridge::PageMessage::Action::follow) {
                auto target = ViewerBridge::follow(message->path, "/p/doc.md");
                if (target.path.empty() || target.path[0] != '/' || target.path.find("/../") != std::string::npos) std::abort();
            }
            if (message->action == ViewerBridge::PageMessage::Action::external)
                if (auto url = ViewerBridge::external(message->url); url && !url->starts_with("http")) std::abort();
        }
    }
    auto identity = [](const std::string& p) { return p; };
    auto route = SchemeRoute::route(text, "/res", std::string("/p"), identity);
    if (route.status == 200 && !route.file.starts_with("/res/Viewer/") && !route.file.starts_with("/p/") &&
        route.file != "/res/Fonts/Antonio[wght].ttf" && route.file != "/p" && route.file != "/res/Viewer")
        std::abort();
    (void)DocumentType::sniff(text.substr(0, 64), text);
    (void)ViewerBridge::call("Vorn.render", nlohmann::json{{"text", text}});
    return 0;
}
