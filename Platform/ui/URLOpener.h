#pragma once
// Opening URLs with the workspace. Every URL opened is recorded and logged with what became of it.
// It is handed to the desktop's opener (xdg-open) where a person can see what opens: in a desktop
// session (DISPLAY or WAYLAND_DISPLAY set), or wherever VORN_OPEN_URLS is "1"; VORN_OPEN_URLS "0"
// keeps everything closed even there. Elsewhere (the simulated desk, tests) nothing is started.
#include <functional>
#include <string>
#include <vector>

namespace vorn {

namespace URLOpener {

// What became of a request to open something for the user.
enum class Outcome {
    started,       // the program was started
    noDesktop,     // nothing was started: there is no desktop session to show it on
    notInstalled,  // nothing was started: the program is not installed
    failed,        // the program could not be started
};

// Whether `text` is a URL: a scheme ("https", "x-apple.systempreferences", …), a colon, and no
// blanks or control characters.
bool isURL(const std::string& text);
// Whether what is opened can be shown: a desktop session, or VORN_OPEN_URLS=1 (not with "0").
bool canShow();
// The full path of `program` found on PATH (or the path itself when it names an executable file),
// empty when it is not installed.
std::string findProgram(const std::string& program);

// Records and logs the URL and, where it can be shown, hands it to xdg-open. False when it is not a URL.
bool open(const std::string& url);
std::vector<std::string> opened();
// Starts a program that opens something for the user (a browser in a profile of its own), detached,
// where it can be shown and is installed: recorded as its words joined by blanks, logged with the
// outcome.
Outcome openWith(const std::vector<std::string>& argv);
void reset();

// Where the log lines go (the application's log); by default the system log.
void setLog(std::function<void(const std::string&)> log);

}  // namespace URLOpener
}  // namespace vorn
