#pragma once
// Showing a file in the desktop's file browser ("Show in Finder"). Every reveal is recorded; the
// browser is started on the file's folder only where URLOpener can show it (a desktop session, or
// VORN_OPEN_URLS=1), so tests and the simulated desk never open a window of another program by
// accident. Main thread.
#include <string>
#include <vector>

namespace vorn::FileBrowser {

void reveal(const std::string& path);
std::vector<std::string> revealed();
void reset();

}  // namespace vorn::FileBrowser
