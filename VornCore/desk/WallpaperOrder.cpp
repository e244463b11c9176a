/*
 * Filters, sorts, steps through and names wallpaper pictures. Filtering, sorting and naming look
 * only at the part after the last slash, so the folder has no influence, though order returns the
 * names as given.
 */
#include "VornCore/desk/WallpaperOrder.h"

#include <algorithm>
#include <set>

#include "VornCore/text/UnicodeText.h"

namespace vorn::WallpaperOrder {

namespace {

std::string fileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only the last dot counts: "a.b.JPG" is a picture, while ".png" and "png" are not.
bool isPicture(const std::string& name) {
    static const std::set<std::string> extensions{"jpg", "jpeg", "png", "heic", "tiff"};
    std::string file = fileName(name);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return extensions.count(UnicodeText::lower(file.substr(dot + 1))) > 0;
}

std::vector<std::string> order(const std::vector<std::string>& names) {
    std::vector<std::string> pictures;
    for (const auto& name : names)
        if (isPicture(name)) pictures.push_back(name);
    // UTF-8 byte order is code-point order.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const std::string& a, const std::string& b) { return fileName(a) < fileName(b); });
    return pictures;
}

int64_t next(int64_t stored, std::size_t count) {
    if (count == 0) return 0;
    int64_t n = int64_t(count);
    // The remainder first: stored + 1 could overflow, and % of a negative stays negative.
    int64_t r = ((stored % n) + n) % n;
    // With 3 pictures, a stored -1 gives remainder 2 and so position 0.
    return (r + 1) % n;
}

// "trip.v2.png" is shown as "trip.v2"; a hidden name such as ".png" stays whole.
std::string shownName(const std::string& path) {
    std::string file = fileName(path);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) return file;
    return file.substr(0, dot);
}

}  // namespace vorn::WallpaperOrder
