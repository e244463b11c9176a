/*
 * Simulates the release of a drag over one of this application's windows, as asked for by a JSON
 * request. The request is checked and its contents are gathered on a pasteboard, then the window
 * under the point is looked up and the point is turned into that window's coordinates.
 * DraggingDestination::drop does the actual drop, and its outcome becomes the answer. Every
 * refusal returns a message before that call, so a bad request never reaches a window.
 */
#include "Platform/simdesk/DropDriverCommand.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/desk/KeyNames.h"
#include "Platform/ui/Application.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/Window.h"

namespace vorn::DropDriverCommand {

using json = nlohmann::json;

namespace {

// A dragged picture is at most what a staged file may be; the driver reads nothing larger.
constexpr std::streamoff kMaxPicture = 100 << 20;

// Returns the file's raw bytes without checking that they form a picture. The size is measured
// first, so an oversized file is refused before its contents are read: exactly 104857600 bytes
// still pass, one more does not.
Result<std::string, std::string> readPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return unexpected("cannot read " + path);
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // tellg gives -1 on failure, which the first test catches.
    if (size < 0 || size > kMaxPicture) return unexpected(path + " is not a picture the driver drops");
    // Back to the start, as measuring left the position at the end and nothing would be read from
    // there.
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* operationName(DragOperation op) {
    switch (op) {
    case DragOperation::none: return "none";
    case DragOperation::copy: return "copy";
    case DragOperation::link: return "link";
    case DragOperation::move: return "move";
    }
    // Reached only by a value outside the four cases.
    return "none";
}

}  // namespace

Result<json, std::string> run(const json& request) {
    // The key is looked up only after contains, because indexing a const json object with a
    // missing key is undefined.
    const json* at = request.contains("at") ? &request["at"] : nullptr;
    if (!at || !at->is_array() || at->size() != 2 || !(*at)[0].is_number() || !(*at)[1].is_number())
        return unexpected(std::string("at must be [x, y]"));
    const CGPoint point{(*at)[0].get<double>(), (*at)[1].get<double>()};
    uint64_t modifiers = 0;
    if (request.contains("modifiers")) {
        if (!request["modifiers"].is_array()) return unexpected(std::string("modifiers must be a list"));
        for (const auto& m : request["modifiers"]) {
            // An entry that is not a string becomes an empty result and so ends in the same error
            // as an unknown name.
            auto mod = m.is_string() ? KeyNames::modifier(m.get<std::string>()) : std::nullopt;
            if (!mod) return unexpected("unknown modifier " + m.dump());
            modifiers |= mod->flag;
        }
    }
    Pasteboard board("drag");
    if (request.contains("files")) {
        if (!request["files"].is_array()) return unexpected(std::string("files must be a list of absolute paths"));
        std::vector<std::string> paths;
        for (const auto& f : request["files"]) {
            // The empty test must come before the look at the first character. Only the leading
            // slash is checked here, not whether the file exists.
            if (!f.is_string() || f.get<std::string>().empty() || f.get<std::string>()[0] != '/')
                return unexpected(std::string("files must be a list of absolute paths"));
            paths.push_back(f.get<std::string>());
        }
        // An empty list is no error, but it puts nothing on the board and so does not count as
        // something to drop.
        if (!paths.empty()) board.setFileURLs(paths);
    }
    for (auto [key, type] : {std::pair{"png", PasteboardType::png}, std::pair{"tiff", PasteboardType::tiff}}) {
        if (!request.contains(key)) continue;
        if (!request[key].is_string()) return unexpected(std::string(key) + " must be the path of a picture file");
        auto bytes = readPicture(request[key].get<std::string>());
        if (!bytes) return unexpected(bytes.error());
        board.setData(*bytes, type);
    }
    if (request.contains("text")) {
        if (!request["text"].is_string()) return unexpected(std::string("text must be a string"));
        board.setString(request["text"].get<std::string>());
    }
    if (board.types().empty()) return unexpected(std::string("nothing to drop: give files, png, tiff or text"));
    // Written as JSON doubles, so a request at [10, 20] reads [10.0, 20.0] in the messages.
    const std::string where = "[" + json(point.x).dump() + ", " + json(point.y).dump() + "]";
    Window* target = nullptr;
    // With the simulated desk as window server, the desk decides what lies on top, other
    // applications' windows included. With any other server only this application's windows can be
    // searched.
    if (auto* link = dynamic_cast<DeskWindowServer*>(Application::shared().windowServerLink().get())) {
        const auto& desk = link->desk();
        // What lies on top there, whoever owns it: a drop over another program's window is its own.
        const auto top = desk->topWindowAt(point);
        if (!top) return unexpected("no window at " + where);
        target = Application::shared().windowWithNumber(*top);
        // The number belongs to no window of this application, so another program's window covers
        // the point and the drop must not fall through to one beneath it.
        if (!target) return unexpected("the window at " + where + " is another application's");
    } else {
        for (Window* w : Application::shared().orderedVisibleWindows())
            if (!w->ignoresMouseEvents() && w->deskFrame().contains(point)) {
                // The first match wins, so the result depends on the order in which
                // orderedVisibleWindows lists them.
                target = w;
                break;
            }
        if (!target) return unexpected("no window of this application at " + where);
    }
    const CGRect frame = target->deskFrame();
    // Desk points grow downwards from the top left; a window's own grow upwards from its bottom left.
    const CGPoint inWindow{point.x - frame.minX(), frame.maxY() - point.y};
    const auto outcome = DraggingDestination::drop(*target, inWindow, board, modifiers);
    // accepted comes from the operation alone; performed is reported separately, so a caller
    // should look at both.
    return json{{"window", target->windowNumber()}, {"accepted", outcome.operation != DragOperation::none},
                {"operation", operationName(outcome.operation)}, {"performed", outcome.performed}};
}

void install(DeskDriver& driver) { driver.addCommand("drop", run); }

}  // namespace vorn::DropDriverCommand
