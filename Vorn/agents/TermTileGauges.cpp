// The terminal tile's screen reading and gauges: the agent's ghost suggestion, the gauge tick, the
// agent CLI's session file of the session's process, the context gauge from its transcript's tail
// and the memory of the session's process tree. Everything here runs on the main thread, so every
// file is opened without blocking and read only when regular and small enough. One timer ticks the
// gauges of every attached tile together, and their process trees are read in one pass.
#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/system/ProcessParents.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/TermTile.h"
#include "VornCore/agenttile/GhostPrompt.h"
#include "VornCore/agents/TermGauges.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using nlohmann::json;

namespace {

std::optional<int64_t> integerPid(const json& record) {
    auto pid = record.find("pid");
    if (pid == record.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<int64_t>();
}

std::optional<std::string> textMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The attached tiles, whose gauges tick together, and the one timer that ticks them.
struct GaugeClock {
    std::vector<std::weak_ptr<TermTile>> tiles;
    uint64_t timer = 0;
};

GaugeClock& gaugeClock() {
    static GaugeClock clock;
    return clock;
}

// The process trees of every ticking tile's session (and of `pid`), read at most once per moment of
// the main loop's clock however many tiles tick.
const std::vector<ProcessTree::Node>& sharedListing(int64_t pid) {
    static std::vector<ProcessTree::Node> listing;
    static std::vector<int64_t> roots;
    static double takenAt = -1;
    static ProcessParents parents;
    const double now = RunLoop::main().now();
    const bool fresh = takenAt >= 0 && now >= takenAt && now - takenAt <= 0.5;
    if (!fresh || std::find(roots.begin(), roots.end(), pid) == roots.end()) {
        roots = {pid};
        for (const auto& weak : gaugeClock().tiles)
            if (auto tile = weak.lock())
                if (auto root = tile->sessionPid(); root && *root != pid) roots.push_back(*root);
        listing = TermTile::processListing ? TermTile::processListing() : parents.trees(roots);
        takenAt = now;
    }
    return listing;
}

// The agent CLI's session folder as the gauge timer's tick found it, looked at once for every tile
// it ticks; a tick outside the timer (a tile back on the desk) looks for itself.
struct SessionFolderLook {
    std::string path;
    std::optional<FileSystem::FolderStamp> stamp;
};
std::optional<SessionFolderLook>& tickSessionFolder() {
    static std::optional<SessionFolderLook> look;
    return look;
}

std::string sessionFolder() { return Paths::home() + "/.claude/sessions"; }

std::optional<FileSystem::FolderStamp> sessionFolderNow(const std::string& path) {
    const auto& look = tickSessionFolder();
    if (look && look->path == path) return look->stamp;
    return FileSystem::folderStamp(path);
}

// Whether a verdict of "missing" taken now can be kept while the folder keeps this stamp: an entry
// added within the file system's time granularity of the stamp could carry the same time.
bool sessionFolderSettled(const FileSystem::FolderStamp& stamp) {
    const auto wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return stamp.modifiedNs < wallNs - 1'000'000'000;
}

}  // namespace

std::optional<std::string> TermTile::ghost() const {
    std::vector<GhostPrompt::Run> runs;
    for (const auto& run : promptRuns()) {
        GhostPrompt::Run r;
        if (auto text = run.find("text"); text != run.end() && text->is_string()) r.text = text->get<std::string>();
        if (auto style = run.find("style"); style != run.end() && style->is_string())
            r.dim = style->get<std::string>().find("dim=true") != std::string::npos;
        runs.push_back(std::move(r));
    }
    return GhostPrompt::suggestion(runs);
}

const nlohmann::json& TermTile::claude() const { return *claude_; }

uint64_t TermTile::treeRSS(int64_t pid) { return ProcessTree::residentBytes(sharedListing(pid), pid); }

std::optional<int64_t> TermTile::sessionPid() const { return integerPid(*record_); }

void TermTile::startGauges() {
    GaugeClock& clock = gaugeClock();
    clock.tiles.push_back(weak_from_this());
    gaugesRunning_ = true;
    if (clock.timer != 0) return;
    clock.timer = RunLoop::main().everyAligned(gaugeInterval, [] {
        // A copy: a tick may end a tile, which leaves the clock.
        const auto tiles = gaugeClock().tiles;
        const std::string folder = sessionFolder();
        tickSessionFolder() = SessionFolderLook{folder, FileSystem::folderStamp(folder)};
        for (const auto& weak : tiles)
            if (auto tile = weak.lock()) tile->refreshGauges();
        tickSessionFolder().reset();
    });
}

void TermTile::stopGauges() {
    if (!gaugesRunning_) return;
    gaugesRunning_ = false;
    GaugeClock& clock = gaugeClock();
    std::erase_if(clock.tiles, [this](const std::weak_ptr<TermTile>& weak) {
        auto tile = weak.lock();
        return !tile || tile.get() == this;
    });
    if (clock.tiles.empty() && clock.timer != 0) {
        RunLoop::main().cancel(clock.timer);
        clock.timer = 0;
    }
}

void TermTile::refreshGauges() {
    const auto pid = integerPid(*record_);
    if (!pid) return;
    readClaudeRecord();
    if (!onDesk_) return;
    paintState();
    frameView->push(shownState());
    frameView->setRam(TermGauges::ramText(treeRSS(*pid)));
    auto gauge = contextGauge();
    if (!gauge) return;
    frameView->setCtx(TermGauges::ctxText(*gauge));
    frameView->setCtxFraction(TermGauges::ctxFraction(*gauge));
}

void TermTile::readClaudeRecord() {
    *claude_ = json::object();
    const auto pid = integerPid(*record_);
    if (!pid) return;
    // Most sessions are no agent's: a tick opens no file while the folder is missing or has not
    // changed since the file was found missing from it.
    const std::string folder = sessionFolder();
    const auto stamp = sessionFolderNow(folder);
    if (!stamp || stamp == claudeMissingIn_) return;
    claudeMissingIn_.reset();
    const std::string path = folder + "/" + std::to_string(*pid) + ".json";
    auto text = ReadOnlyFile::readRegular(path, TermGauges::kSessionFileCap);
    if (!text) {
        if (!FileSystem::attributes(path) && sessionFolderSettled(*stamp)) claudeMissingIn_ = stamp;
        return;
    }
    json doc = json::parse(*text, nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) *claude_ = std::move(doc);
}

std::optional<ContextGauge> TermTile::contextGauge() {
    const auto session = textMember(*claude_, "sessionId");
    if (!session) return std::nullopt;
    auto cwd = textMember(*claude_, "cwd");
    if (!cwd) cwd = textMember(*record_, "cwd");
    if (!cwd) return std::nullopt;
    const std::string path = TermGauges::transcriptPath(Paths::home(), *cwd, *session);

    auto file = ReadOnlyFile::at(path);
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    if (file) size = file->size().value_or(0);
    if (auto attributes = FileSystem::attributes(path))
        modified = std::chrono::duration_cast<std::chrono::seconds>(attributes->modified.time_since_epoch()).count();
    const std::string stamp = TermGauges::stamp(path, size, modified);
    if (stamp == gaugeStamp_) return gaugeCached_;
    if (!file || !file->isRegular()) return std::nullopt;

    const std::uint64_t start = size >= TermGauges::kTailBytes ? size - TermGauges::kTailBytes : 0;
    std::string tail;
    ++transcriptReads_;
    file->readAt(start, size_t(size - start), tail);
    if (tail.empty()) return std::nullopt;
    gaugeStamp_ = stamp;
    gaugeCached_ = ContextGauge::fromTranscriptTail(UnicodeText::sanitized(tail));
    return gaugeCached_;
}

}  // namespace vorn
