#pragma once
// The wallpaper's pictures in display order, the next position to show, and a picture's shown name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::WallpaperOrder {

// Whether the name's extension, lower-cased, is jpg, jpeg, png, heic or tiff (a leading dot starts a
// hidden name, not an extension).
bool isPicture(const std::string& name);
// The picture names among `names`, sorted by code points (stable).
std::vector<std::string> order(const std::vector<std::string>& names);
// The position after `stored` among `count` pictures, wrapping, for any stored value (negative or
// at the ends of the 64-bit range included); 0 when there are none.
int64_t next(int64_t stored, std::size_t count);
// The file name without its extension.
std::string shownName(const std::string& path);

}  // namespace vorn::WallpaperOrder
