/*
 * Serves a web view's scheme requests from disk without blocking the loop. serve() routes the URL
 * and enters the request in live_, a read queue opens and reads the file, and the results are
 * posted back to the loop, where the task is answered. live_ is used on the loop side alone, while
 * the queue sees just the shared cancelled flag. The handler has to be owned by a shared_ptr,
 * since the posted steps find it again through weak_from_this().
 */
#include "Vorn/documents/VornSchemeHandler.h"

#include "Platform/core/SerialQueue.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ProjectFiles.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/base/Log.h"
#include "VornCore/documents/SchemeRoute.h"
#include "VornCore/files/PathText.h"

namespace vorn {

// The queue is built from the parameter, not from loop_, because loop_ is declared last and is not
// yet bound at that point.
VornSchemeHandler::VornSchemeHandler(std::string resources, RunLoop& loop)
    : resources_(std::move(resources)), queue_(std::make_unique<SerialQueue>("vorn.viewer.read", loop)), loop_(loop) {}

RunLoop& VornSchemeHandler::mainLoop() { return RunLoop::main(); }

VornSchemeHandler::~VornSchemeHandler() {
    for (auto& [id, request] : live_) request.cancelled->store(true);
}

std::string VornSchemeHandler::defaultResources() {
    return PathText::standardised(Paths::join(Paths::programFolder(), "../Resources"));
}

void VornSchemeHandler::start(WebView&, const std::shared_ptr<URLSchemeTask>& task) { serve(task); }

void VornSchemeHandler::stop(WebView&, const std::shared_ptr<URLSchemeTask>& task) { stopTask(task); }

// Stopping has two halves: the flag makes a queued read return early, and the missing live_ entry
// makes an already posted result be dropped. An unknown or finished task is ignored.
void VornSchemeHandler::stopTask(const std::shared_ptr<URLSchemeTask>& task) {
    auto it = live_.find(task->identity());
    if (it == live_.end()) return;
    it->second.cancelled->store(true);
    live_.erase(it);
}

void VornSchemeHandler::answerError(const std::shared_ptr<URLSchemeTask>& task, int status) {
    if (!live_.count(task->identity())) return;
    SchemeRoute::Route route;
    route.status = status;
    task->didReceiveResponse(status, SchemeRoute::headers(route, 0));
    task->didFinish();
    live_.erase(task->identity());
}

void VornSchemeHandler::serve(const std::shared_ptr<URLSchemeTask>& task) {
    const uint64_t id = task->identity();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    live_[id] = {task, cancelled};
    // The route is copied into the queued work, so a later change of documentDirectory does not
    // affect a request already under way.
    SchemeRoute::Route route =
        SchemeRoute::route(task->url(), resources_, documentDirectory, [](const std::string& p) { return ProjectFiles::resolvedPath(p); });
    if (!route.refusedPath.empty()) Log::warn("viewer: refused path escape \u2192 " + route.refusedPath);
    if (route.status != 200) return answerError(task, route.status);

    // Opening and the first look happen on the queue too: a FIFO or a slow disk never holds the loop.
    std::weak_ptr<VornSchemeHandler> weak = weak_from_this();
    auto poster = loop_.poster();
    queue_->async([weak, poster, id, cancelled, route] {
        if (cancelled->load()) return;
        auto opened = ReadOnlyFile::at(route.file);
        std::shared_ptr<ReadOnlyFile> file;
        std::optional<uint64_t> size;
        // Folders, FIFOs and files whose size can't be read leave `file` empty and are answered
        // with 404.
        if (opened && opened->isRegular()) {
            size = opened->size();
            if (size) file = std::make_shared<ReadOnlyFile>(std::move(*opened));
        }
        poster.post([weak, id, route, file, size] {
            auto self = weak.lock();
            if (!self) return;
            auto it = self->live_.find(id);
            if (it == self->live_.end()) return;
            auto task = it->second.task;
            if (!file) return self->answerError(task, 404);
            task->didReceiveResponse(200, SchemeRoute::headers(route, *size));
            self->readPiece(id, file, 0, *size);
        });
    });
}

// Sends the file from `offset` on, then calls itself for the rest. A 600 KiB file goes out as 256,
// 256 and 88 KiB, and the fourth call finds offset equal to size and finishes. An empty file
// finishes on the first call.
void VornSchemeHandler::readPiece(uint64_t id, std::shared_ptr<ReadOnlyFile> file, uint64_t offset, uint64_t size) {
    auto it = live_.find(id);
    if (it == live_.end()) return;
    if (offset >= size) {
        auto task = it->second.task;
        live_.erase(it);
        task->didFinish();
        return;
    }
    std::weak_ptr<VornSchemeHandler> weak = weak_from_this();
    auto cancelled = it->second.cancelled;
    auto poster = loop_.poster();
    queue_->async([weak, poster, id, file, offset, size, cancelled] {
        if (cancelled->load()) return;
        auto piece = std::make_shared<std::string>();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(pieceSize, size - offset));
        const size_t got = file->readAt(offset, want, *piece);
        poster.post([weak, id, file, offset, size, piece, got] {
            auto self = weak.lock();
            if (!self) return;
            auto it = self->live_.find(id);
            if (it == self->live_.end()) return;
            auto task = it->second.task;
            if (got == 0) {
                // The file shrank under us: what was sent is all there is.
                self->live_.erase(it);
                task->didFinish();
                return;
            }
            // The view may stop the task while it takes this piece, so the next readPiece() looks
            // the id up again. The offset moves by what was really read, which keeps a short read
            // from leaving a gap.
            task->didReceiveData(*piece);
            // The next piece is read only once this one was handed on: one piece in memory at a time.
            self->readPiece(id, file, offset + got, size);
        });
    });
}

}  // namespace vorn
