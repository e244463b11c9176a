#pragma once
// Opening URLs with the workspace. Every URL opened is recorded; it is handed to the desktop's
// opener (xdg-open) only when the environment variable VORN_OPEN_URLS is "1", so tests and the
// simulated desk never start a browser by accident.
#include <string>
#include <vector>

namespace vorn {

namespace URLOpener {

// Whether `text` is a URL: a scheme ("https", "x-apple.systempreferences", …), a colon, and no
// blanks or control characters.
bool isURL(const std::string& text);
// Records the URL and, when allowed, hands it to xdg-open. False when it is not a URL.
bool open(const std::string& url);
std::vector<std::string> opened();
// Starts a program that opens something for the user (a browser in a profile of its own): recorded as
// its words joined by blanks, started (detached) only under the same switch as open(). False when
// the program is not installed.
bool openWith(const std::vector<std::string>& argv);
void reset();

}  // namespace URLOpener
}  // namespace vorn
