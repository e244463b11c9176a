#pragma once
// Showing a file in the desktop's file browser ("Show in Finder"). The file manager is asked on the
// session bus to show the file selected (org.freedesktop.FileManager1.ShowItems); where none answers
// in time, the file's folder is opened instead, where URLOpener can show it (a desktop session, or
// VORN_OPEN_URLS=1), so tests and the simulated desk never open a window of another program by
// accident. Every reveal is recorded with how it was shown. Main thread; never waits on the bus.
#include <functional>
#include <string>
#include <vector>

namespace vorn::FileBrowser {

// How a reveal was shown.
enum class Shown {
    pending,       // the file manager has not answered yet
    selected,      // the file manager shows the file selected
    folderOpened,  // no file manager answered: the folder was handed to the desktop's opener
    notShown,      // neither: no file manager and no desktop to open the folder on
};

struct Reveal {
    std::string path;
    Shown shown = Shown::pending;
    std::string why;  // what the file manager answered when it did not show the file
    // Not shown: why, in a short sentence for the person that names what is missing and how to get it.
    std::string notice;
};

// `done`, when given, runs on the main loop once the reveal was shown (or not).
void reveal(const std::string& path, std::function<void(const Reveal&)> done = nullptr);
// Reveals `path`; where it could not be shown at all, `tell` gets the notice to show where the person
// asked for it.
void revealOrTell(const std::string& path, std::function<void(const std::string& notice)> tell);
std::vector<std::string> revealed();
std::vector<Reveal> reveals();
void reset();

}  // namespace vorn::FileBrowser
