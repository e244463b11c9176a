#pragma once
// The icon a desktop shows for a program that draws none of its own: the desktop entry (.desktop file)
// of its application, found by the client's WM_CLASS (the entry's StartupWMClass, else the entry's
// own name), and the entry's Icon= looked up in the icon theme (the desktop's theme, the themes it
// inherits, then hicolor, then the unthemed pixmaps) at the size wanted. Entries and themes are files
// any program or user may have put there: they are read through GLib's key-file reader, capped in
// size, and a broken one is passed over.
//
// Only PNG and SVG pictures are taken (XPM, which a few old programs still ship, is not read).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorn::x11 {

class DesktopIcons {
public:
    // Where entries and icons are read, in the order they take precedence.
    struct Places {
        std::vector<std::string> applications;  // folders of .desktop files
        std::vector<std::string> icons;         // folders of icon themes
        std::vector<std::string> pixmaps;       // folders of unthemed icons
        // From the XDG base directories: $XDG_DATA_HOME (~/.local/share), then $XDG_DATA_DIRS
        // (/usr/local/share:/usr/share); ~/.icons first for themes, /usr/share/pixmaps last.
        static Places fromEnvironment();
    };

    explicit DesktopIcons(Places places) : places_(std::move(places)) {}

    // The desktop's icon theme (XSETTINGS Net/IconThemeName); empty: hicolor alone.
    void setTheme(const std::string& theme);

    // The picture file for a client of WM_CLASS `instance` and `className`, for `pixels` a side;
    // none where no entry matches or its icon is not found. Answers are kept per client class.
    std::optional<std::string> iconFile(const std::string& instance, const std::string& className, int pixels) const;

    // The Icon= of the application entry that matches the class: StartupWMClass equal to the class
    // (or instance), else an entry named after it (any case; org.example.Name matches by its last
    // part). An entry hidden (Hidden=true) or not an application is passed over.
    std::optional<std::string> entryIcon(const std::string& instance, const std::string& className) const;
    // The file of icon `name` (an absolute path is itself) for `pixels` a side.
    std::optional<std::string> themedFile(const std::string& name, int pixels) const;

private:
    std::optional<std::string> inTheme(const std::string& theme, const std::string& name, int pixels) const;
    std::vector<std::string> themeChain() const;

    Places places_;
    mutable std::mutex mutex_;
    std::string theme_;
    mutable std::map<std::string, std::optional<std::string>> found_;
};

}  // namespace vorn::x11
