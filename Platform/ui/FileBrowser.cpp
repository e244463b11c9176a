#include "Platform/ui/FileBrowser.h"

#include "Platform/ui/URLOpener.h"

namespace vorn::FileBrowser {

namespace {

std::vector<std::string>& record() {
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

void reveal(const std::string& path) {
    record().push_back(path);
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    // The freedesktop file manager interface selects a file, but is not always there; the folder is.
    URLOpener::openWith({"xdg-open", folder});
}

std::vector<std::string> revealed() { return record(); }

void reset() { record().clear(); }

}  // namespace vorn::FileBrowser
