#pragma once
// The document viewer tile: which file it shows and since when, the recent list ("doc.recents"), and
// the checks a file passes before it is shown (it exists, is no folder, is at most 24 MB). The page
// that renders the document is not drawn here: the window's title names the file.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class Window;

class DocumentViewer {
public:
    DocumentViewer();
    const std::shared_ptr<Window> window;
    std::optional<std::string> url;  // the file shown (an absolute path)
    double shownAt = 0;              // media time of the last show
    std::optional<pid_t> anchorPID;
    std::function<void(const std::string&)> onFollowFailed;
    std::function<void(const std::string& path)> onPickRecent;
    std::function<void()> onClose;

    static constexpr uint64_t sizeCap = 24ull * 1024 * 1024;
    // Shows the file (absolute path): a refusal text when it is missing, a folder or too large.
    Result<void, std::string> show(const std::string& path, double now);
    // Stops what the previous document played.
    void dropMedia() {}
    // The recently shown files, newest first.
    static std::vector<std::string> recents();
};

}  // namespace vorn
