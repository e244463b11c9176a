/*
 * Finds a picture file for a window class by reading desktop entries and icon themes from disk.
 * iconFile answers from a map when it can; otherwise entryIcon picks the entry that fits the class
 * best, and themedFile turns its icon name into a path, trying the themes of themeChain through
 * inTheme and then the unthemed folders. The theme name and the map of answers are guarded by
 * mutex_. That mutex is not recursive, so themeChain, which takes it, must be reached with it
 * free.
 */
#include "Platform/x11/DesktopIcons.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"

namespace vorn::x11 {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kEntryCap = 1 << 20;  // larger entries and theme indexes are passed over
constexpr int kFolderDepth = 4;               // applications/vendor/sub/... deeper than this is not read
constexpr size_t kThemeChain = 16;            // themes inheriting one another, at most

// A desktop entry or theme index read whole, or none when it cannot be read or is not such a file.
using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

std::optional<KeyFile> readKeyFile(const std::string& path) {
    auto bytes = ReadOnlyFile::readRegular(path, kEntryCap);
    if (!bytes) return std::nullopt;
    KeyFile file(g_key_file_new(), &g_key_file_free);
    if (!g_key_file_load_from_data(file.get(), bytes->data(), bytes->size(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    return file;
}

// GLib hands over an allocated copy, or null when the key is missing. Null becomes an empty
// string, so callers cannot tell a missing key from an empty one.
std::string text(GKeyFile* file, const char* group, const char* key) {
    gchar* value = g_key_file_get_string(file, group, key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

bool yes(GKeyFile* file, const char* group, const char* key) {
    GError* error = nullptr;
    const bool value = g_key_file_get_boolean(file, group, key, &error);
    if (error) g_error_free(error);
    return value && !error;
}

// The fallback serves a missing key and a value that is no integer alike.
int integer(GKeyFile* file, const std::string& group, const char* key, int fallback) {
    GError* error = nullptr;
    const int value = g_key_file_get_integer(file, group.c_str(), key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

// Parts lose their surrounding spaces and empty ones are dropped: "a, b,,c" at ',' gives a, b and
// c. fromEnvironment relies on this when it reads the first character of a part.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find(separator, at);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(at, end - at);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (!part.empty()) out.push_back(part);
        at = end + 1;
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A name another file gave that stays inside the folder it is joined to.
bool safeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Theme folders may be nested, so slashes are allowed here: "48x48/apps" passes, while "/apps" and
// "apps/../.." do not.
bool safeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : split(path, '/'))
        if (part == "..") return false;
    return true;
}

// Every .desktop file below `folder` with its desktop file id (the path below the folder, its slashes
// turned into dashes).
void entriesIn(const std::string& folder, std::vector<std::pair<std::string, std::string>>& out) {
    std::error_code error;
    // With error codes instead of exceptions, a missing folder ends the loop before it starts, and
    // a failing step ends the walk with the entries found so far kept.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        // Direct children have depth 0, so a/b/c/d/x.desktop at depth 4 is still taken, but
        // folders at that depth are not entered.
        if (it.depth() >= kFolderDepth) it.disable_recursion_pending();
        const fs::path& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
        std::string id = path.lexically_relative(folder).generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        out.emplace_back(id, path.string());
    }
}

// How far a theme folder of `size` pixels is from the size wanted (0: it serves that size).
struct Folder {
    std::string name;
    std::string type = "Threshold";
    int size = 0, minSize = 0, maxSize = 0, threshold = 2;

    // For a Threshold folder with size 48, threshold 2 and both limits 48, a wanted size of 46 to
    // 50 gives 0, 40 gives 8 and 64 gives 16. An unknown type is measured this way too.
    int distance(int wanted) const {
        if (type == "Fixed") return std::abs(size - wanted);
        if (type == "Scalable") return wanted < minSize ? minSize - wanted : wanted > maxSize ? wanted - maxSize : 0;
        if (wanted < size - threshold) return minSize - wanted;
        if (wanted > size + threshold) return wanted - maxSize;
        return 0;
    }
};

}  // namespace

// Relative or empty values of the variables are ignored. The user's folders go in before the
// system's, which lets a user's entry or theme win in the searches that take the first hit.
DesktopIcons::Places DesktopIcons::Places::fromEnvironment() {
    const std::string home = Paths::home();
    const char* dataHomeVariable = std::getenv("XDG_DATA_HOME");
    std::string dataHome = dataHomeVariable && dataHomeVariable[0] == '/' ? dataHomeVariable : home + "/.local/share";
    const char* dataDirsVariable = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> dataDirs;
    for (const auto& dir : split(dataDirsVariable ? dataDirsVariable : "", ':'))
        if (dir.front() == '/') dataDirs.push_back(dir);
    if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};

    Places places;
    places.applications.push_back(dataHome + "/applications");
    places.icons = {home + "/.icons", dataHome + "/icons"};
    for (const auto& dir : dataDirs) {
        places.applications.push_back(dir + "/applications");
        places.icons.push_back(dir + "/icons");
        places.pixmaps.push_back(dir + "/pixmaps");
    }
    return places;
}

void DesktopIcons::setTheme(const std::string& theme) {
    std::lock_guard lock(mutex_);
    if (theme == theme_) return;
    theme_ = theme;
    found_.clear();
}

std::optional<std::string> DesktopIcons::iconFile(const std::string& instance, const std::string& className,
                                                  int pixels) const {
    if (instance.empty() && className.empty()) return std::nullopt;
    // The newline keeps "a" and "bc" apart from "ab" and "c"; the size belongs in the key because
    // it can lead to another file.
    const std::string key = instance + '\n' + className + '\n' + std::to_string(pixels);
    {
        std::lock_guard lock(mutex_);
        if (auto hit = found_.find(key); hit != found_.end()) return hit->second;
    }
    std::optional<std::string> file;
    // Runs unlocked: reading files is slow, and themeChain takes mutex_ itself, so holding it here
    // would deadlock. Two threads may therefore do the same search twice.
    if (auto icon = entryIcon(instance, className)) file = themedFile(*icon, pixels);
    std::lock_guard lock(mutex_);
    // A miss is stored too, so a client without an icon does not have the entries read again on
    // its next call.
    found_[key] = file;
    return file;
}

// An exact StartupWMClass returns at once; name matches are only remembered, since a later entry
// may still carry the exact class. Among names the better rank wins, and the earlier entry on a
// tie.
std::optional<std::string> DesktopIcons::entryIcon(const std::string& instance, const std::string& className) const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& folder : places_.applications) entriesIn(folder, entries);
    const std::string lowInstance = lower(instance), lowClass = lower(className);
    auto named = [&](const std::string& name) {
        const std::string low = lower(name);
        // The instance or the class may be empty, and an empty name must not match it.
        return !low.empty() && (low == lowClass || low == lowInstance);
    };
    std::set<std::string> seen;  // an id in an earlier folder hides the same id in later ones
    std::optional<std::string> byName;
    int byNameRank = 3;
    for (const auto& [id, path] : entries) {
        // Marked before the file is read, so a user's entry that is hidden, broken or without an
        // icon still masks the system's entry of the same id.
        if (!seen.insert(id).second) continue;
        auto file = readKeyFile(path);
        if (!file) continue;
        GKeyFile* k = file->get();
        constexpr const char* group = "Desktop Entry";
        if (text(k, group, "Type") != "Application" || yes(k, group, "Hidden")) continue;
        const std::string icon = text(k, group, "Icon");
        if (icon.empty()) continue;
        const std::string wmClass = text(k, group, "StartupWMClass");
        if (!wmClass.empty() && (wmClass == className || wmClass == instance)) return icon;
        const std::string stem = id.substr(0, id.size() - std::string(".desktop").size());
        const size_t dot = stem.rfind('.');
        // For class "name", name.desktop ranks 1 and org.example.Name.desktop ranks 2; 3 is no
        // match and cannot beat the starting value.
        const int rank = named(stem) ? 1 : dot != std::string::npos && named(stem.substr(dot + 1)) ? 2 : 3;
        if (rank < byNameRank) {
            byNameRank = rank;
            byName = icon;
        }
    }
    return byName;
}

// Walks the inheritance breadth first: if A inherits B and C, and B inherits D, the order is A, B,
// C, D.
std::vector<std::string> DesktopIcons::themeChain() const {
    std::string first;
    {
        std::lock_guard lock(mutex_);
        first = theme_;
    }
    std::vector<std::string> chain;
    std::vector<std::string> waiting;
    if (safeName(first)) waiting.push_back(first);
    while (!waiting.empty() && chain.size() < kThemeChain) {
        const std::string theme = waiting.front();
        waiting.erase(waiting.begin());
        // Themes that inherit each other in a circle, or share a parent, are entered once.
        if (std::find(chain.begin(), chain.end(), theme) != chain.end()) continue;
        chain.push_back(theme);
        for (const auto& base : places_.icons) {
            auto index = readKeyFile(base + "/" + theme + "/index.theme");
            if (!index) continue;
            for (const auto& parent : split(text(index->get(), "Icon Theme", "Inherits"), ','))
                if (safeName(parent)) waiting.push_back(parent);
            break;
        }
    }
    // Added even when the limit is reached, so the chain can hold one more than kThemeChain.
    if (std::find(chain.begin(), chain.end(), "hicolor") == chain.end()) chain.push_back("hicolor");
    return chain;
}

// The index comes from the first base that has a readable one, but pictures are looked for under
// the other bases too, so a user's folder can add icons to a system theme.
std::optional<std::string> DesktopIcons::inTheme(const std::string& theme, const std::string& name, int pixels) const {
    std::optional<KeyFile> index;
    for (const auto& base : places_.icons)
        if ((index = readKeyFile(base + "/" + theme + "/index.theme"))) break;
    if (!index) return std::nullopt;
    GKeyFile* k = index->get();
    std::optional<std::string> closest;
    int closestDistance = 0;
    for (const auto& dir : split(text(k, "Icon Theme", "Directories"), ',')) {
        if (!safeRelative(dir) || !g_key_file_has_group(k, dir.c_str())) continue;
        Folder f;
        f.name = dir;
        f.size = integer(k, dir, "Size", 0);
        if (f.size <= 0 || integer(k, dir, "Scale", 1) != 1) continue;
        const std::string type = text(k, dir.c_str(), "Type");
        if (!type.empty()) f.type = type;
        f.minSize = integer(k, dir, "MinSize", f.size);
        f.maxSize = integer(k, dir, "MaxSize", f.size);
        f.threshold = integer(k, dir, "Threshold", 2);
        const int distance = f.distance(pixels);
        // Only a strictly nearer folder is worth touching the disk for; ties stay with the one
        // listed first.
        if (closest && distance >= closestDistance) continue;
        for (const auto& base : places_.icons)
            for (const char* extension : {".png", ".svg"}) {
                const std::string path = base + "/" + theme + "/" + dir + "/" + name + extension;
                if (closest && distance >= closestDistance) break;
                if (!isFile(path)) continue;
                if (distance == 0) return path;
                closest = path;
                closestDistance = distance;
            }
    }
    return closest;
}

std::optional<std::string> DesktopIcons::themedFile(const std::string& name, int pixels) const {
    auto picture = [](const std::string& path) {
        const std::string extension = fs::path(path).extension().string();
        return extension == ".png" || extension == ".svg";
    };
    if (name.empty()) return std::nullopt;
    if (name.front() == '/') return picture(name) && isFile(name) ? std::optional(name) : std::nullopt;
    std::string bare = name;
    // Entries that name their icon with its extension are common enough to be taken.
    for (const char* extension : {".png", ".svg", ".xpm"})
        if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, extension) == 0) bare.resize(bare.size() - 4);
    // Checked after the extension is cut, as the name is joined to folder paths below: "tool.xpm"
    // becomes "tool" and can find tool.png.
    if (!safeName(bare)) return std::nullopt;
    // The first theme that has the icon in any size wins, even if a later one has the exact size.
    for (const auto& theme : themeChain())
        if (auto file = inTheme(theme, bare, pixels)) return file;
    for (const auto& folder : places_.pixmaps)
        for (const char* extension : {".png", ".svg"})
            if (isFile(folder + "/" + bare + extension)) return folder + "/" + bare + extension;
    return std::nullopt;
}

}  // namespace vorn::x11
