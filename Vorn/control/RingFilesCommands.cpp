// The `ring` verb (the action ring described, opened, closed, traced or rendered to an image) and
// `files new` (a new file in a folder, empty of a kind or from the clipboard's text).
#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/control/DeskVerbs.h"
#include "Vorn/base/RenderPath.h"
#include "Vorn/files/ProjectDisk.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/agenttile/PasteDocument.h"
#include "VornCore/control/RingWords.h"
#include "VornCore/control/VerbWords.h"
#include "VornCore/files/ProjectTree.h"
#include "VornCore/text/HomePath.h"

namespace vorn::DeskVerbs {

namespace {

using json = nlohmann::json;
using VerbWords::at;

constexpr char kRingUsage[] = "usage: ring list | open [NAME] | close | render PATH [NAME] [SLOT]";
constexpr char kFilesUsage[] = "usage: vorn files new <dir> <md|txt|swift|json|sh|clip> [--name N]";

// Words, target path and drawing are settled in that order, and each can refuse, so the ring is
// not asked to draw until the request and the path both hold.
CommandResult render(const Words& w, DeskCore& wm) {
    auto request = RingWords::render(w);
    if (!request) return CommandResult::refusal(ReplyCode::usage, request.error());
    auto target = RenderPath::picture(request->path);
    if (!target) return CommandResult::refusal(ReplyCode::failed, target.error());
    // Left empty, this asks for a render without a motion frame.
    std::optional<std::pair<RingView::Motion, double>> frame;
    if (request->frame) {
        RingView::Motion motion;
        // Anything but a reveal is drawn as a hide, and a fire is a hide that also names the fired
        // slot. A fire of slot 3 at progress 0.5 becomes kind hide, fired 3, with 0.5 beside it.
        motion.kind = request->frame->kind == RingWords::Frame::Kind::reveal ? RingMotion::Kind::reveal : RingMotion::Kind::hide;
        if (request->frame->kind == RingWords::Frame::Kind::fire) motion.fired = request->frame->slot;
        frame = std::make_pair(motion, request->frame->progress);
    }
    // The motion option holds for this render only, whatever comes of it.
    const bool cassette = Theme::cassette;
    // The option is tested for presence and then for its value, so an explicit off overrides the
    // theme as much as an on does.
    if (request->cassette) Theme::cassette = *request->cassette;
    // The result is an error text if there is one; empty means the picture was made.
    auto failed = wm.navigation->ring().render(request->name, request->slot, request->child, frame, *target);
    Theme::cassette = cassette;
    if (failed) return CommandResult::refusal(ReplyCode::failed, *failed);
    return CommandResult::success({{"wrote", request->path}});
}

}  // namespace

CommandResult ring(const Words& w, DeskCore& wm) {
    const std::string sub = w.empty() ? "list" : w[0];
    RingNav& nav = wm.navigation->ring();
    if (sub == "list") return CommandResult::success(nav.describe());
    if (sub == "open") {
        // Without a name the option stays empty and the choice of ring is left to nav.
        std::optional<std::string> name;
        if (w.size() > 1) name = w[1];
        if (!nav.open(name))
            return CommandResult::refusal(ReplyCode::usage,
                                          "no ring '" + name.value_or("") + "' \u2014 `vorn ring list` names them");
        return CommandResult::success(nav.describe());
    }
    if (sub == "close") {
        nav.close();
        return CommandResult::success("closed");
    }
    if (sub == "trace") {
        // Points begin at word 2, after `trace` and the ring's name. With fewer than three words
        // the list is empty, so a missing point and unusable ones end in the same usage line.
        auto points = w.size() >= 3 ? RingWords::tracePoints(w, 2) : std::vector<std::pair<double, double>>{};
        if (points.empty()) return CommandResult::refusal(ReplyCode::usage, "usage: ring trace NAME x,y x,y \u2026");
        auto traced = nav.trace(w[1], points);
        if (!traced) return CommandResult::refusal(ReplyCode::failed, traced.error());
        return CommandResult::success(*traced);
    }
    if (sub == "render") return render(w, wm);
    return CommandResult::refusal(ReplyCode::usage, kRingUsage);
}

CommandResult files(const Words& w, DeskCore&) {
    if (at(w, 0) != "new" || w.size() < 3) return CommandResult::refusal(ReplyCode::usage, kFilesUsage);
    // The path is expanded before the directory test, and this expanded form is used for the
    // creation and in the messages.
    const std::string folder = HomePath::expanded(w[1], Paths::home());
    if (!Paths::isDirectory(folder)) return CommandResult::refusal(ReplyCode::failed, "not a folder: " + folder);
    std::optional<std::string> name;
    // The bound leaves room for a value, so w[i + 1] stays in range and a `--name` that comes last
    // counts as not given. The first one with a value wins.
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "--name") {
            name = w[i + 1];
            break;
        }
    // A given name is checked before the clipboard is read or anything is created.
    if (name && !ProjectTree::plainName(*name)) return CommandResult::refusal(ReplyCode::usage, "--name: a plain file name");
    const std::string& kindWord = w[2];
    const ProjectTree::Kind* kind = nullptr;
    std::optional<std::string> body;
    if (kindWord == "clip") {
        auto text = Pasteboard::general().string();
        // Without text there would be nothing to put in the file, so the command ends before a
        // kind or name is chosen.
        if (!text || text->empty()) return CommandResult::refusal(ReplyCode::failed, "clipboard has no text");
        PasteDocument doc = PasteDocument::make(*text);
        // The document's extension picks the kind: json and md have their own rows, and any other
        // falls to txt.
        kind = &ProjectTree::kindRow(doc.ext == "json" ? "json" : doc.ext == "md" ? "md" : "txt");
        // A `--name` takes precedence. Otherwise a slug such as `notes` with extension md gives
        // `notes.md`, while the slug `paste` leaves the name unset.
        if (!name && doc.slug != "paste") name = doc.slug + "." + doc.ext;
        body = doc.text + "\n";
    } else {
        for (const auto& row : ProjectTree::kinds())
            if (row.kind == kindWord) kind = &row;
        // Only the typed kinds can miss, as the clipboard branch always picks a row.
        if (!kind) return CommandResult::refusal(ReplyCode::usage, "kind: md txt swift json sh clip");
    }
    // An unset name or body is passed on as unset, so create can tell it from an empty string. The
    // body is set only for `clip`.
    auto created = ProjectTree::create(folder, kind->kind, name, body, ProjectDisk::shared());
    if (!created) return CommandResult::refusal(ReplyCode::failed, "could not create in " + folder + ": " + created.error());
    Log::info("files: new " + Paths::fileName(*created) + " (cli)");
    return CommandResult::success({{"created", *created}});
}

}  // namespace vorn::DeskVerbs
