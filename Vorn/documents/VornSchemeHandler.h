#pragma once
// The "vorn:" scheme of the document viewer's web view: the viewer page's own files from the
// resources folder (vorn://app/…) and the files beside the shown document (vorn://doc/…), each kept
// inside its folder. Files are read in pieces on a queue of their own, one piece in flight at a time,
// so a large picture or film beside a document neither blocks the main loop nor fills the memory; a
// request the view stops stops its read.
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/web/URLSchemeTask.h"

namespace vorn {

class RunLoop;
class SerialQueue;

class VornSchemeHandler final : public URLSchemeHandler, public std::enable_shared_from_this<VornSchemeHandler> {
public:
    // `resources`: the folder holding "Viewer/" and "Fonts/".
    explicit VornSchemeHandler(std::string resources = defaultResources(), RunLoop& loop = mainLoop());
    ~VornSchemeHandler() override;

    std::optional<std::string> documentDirectory;

    void start(WebView& view, const std::shared_ptr<URLSchemeTask>& task) override;
    void stop(WebView& view, const std::shared_ptr<URLSchemeTask>& task) override;
    // The request is no longer wanted: its read stops and nothing more is sent.
    void stopTask(const std::shared_ptr<URLSchemeTask>& task);
    // Serves a request without a view (the same answer a view would get).
    void serve(const std::shared_ptr<URLSchemeTask>& task);

    size_t liveCount() const { return live_.size(); }
    const std::string& resources() const { return resources_; }
    // "Resources" beside the program's folder ("<prefix>/bin/vorn" → "<prefix>/Resources").
    static std::string defaultResources();

    static constexpr size_t pieceSize = 256 * 1024;
    static RunLoop& mainLoop();

private:
    struct Request {
        std::shared_ptr<URLSchemeTask> task;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    void answerError(const std::shared_ptr<URLSchemeTask>& task, int status);
    void readPiece(uint64_t id, std::shared_ptr<class ReadOnlyFile> file, uint64_t offset, uint64_t size);

    std::string resources_;
    std::map<uint64_t, Request> live_;
    std::unique_ptr<SerialQueue> queue_;
    RunLoop& loop_;
};

}  // namespace vorn
