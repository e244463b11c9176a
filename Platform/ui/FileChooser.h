#pragma once
// The desktop's own file and folder chooser, never waited on: the desktop portal's FileChooser
// (org.freedesktop.portal.FileChooser.OpenFile on the session bus, over the parent window, with the
// accessory choice as one of its choices), else `zenity --file-selection` where a person can see it.
// The answer comes to the main loop; the user may take as long as they like to choose, while the
// portal's first answer (the request it opened) has a deadline of its own.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::FileChooser {

struct Request {
    std::string title;
    std::string acceptLabel;
    std::optional<std::string> folder;  // where it opens
    bool directories = true;            // folders are chosen (else files)
    bool multiple = false;
    std::vector<std::string> choices;   // an accessory choice shown with the chooser (portal only)
    int choice = 0;
    std::string parentWindow;           // the portal's form: "x11:<hex id>", or empty
};

struct Answer {
    std::vector<std::string> paths;  // empty: cancelled, or no chooser (then `why` says so)
    std::optional<int> choice;       // the accessory choice, when the chooser showed it
    std::string via;                 // "portal", "zenity" or empty
    std::string why;                 // for the log: what each chooser answered
    // For the person who asked: why no chooser showed (or it failed), in a short sentence that names
    // what is missing and how to get it; empty when a chooser was shown, answered or cancelled.
    std::string notice;
};

void choose(const Request& request, std::function<void(const Answer&)> done);

// How long the portal has to open its request before zenity is asked instead.
inline constexpr double portalDeadline = 5.0;

}  // namespace vorn::FileChooser
