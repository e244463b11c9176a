/*
 * Deletes leftover temporaries by scanning one folder and matching names by prefix and exact
 * length before checking type and owner.
 */
#include "Platform/files/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "Platform/files/Paths.h"

namespace vorn {

int removeStaleTemporaries(const std::string& path) {
    const std::string prefix = "." + Paths::fileName(path) + ".tmp.";
    DIR* listing = ::opendir(Paths::parent(path).c_str());
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        // mkostemp's six characters follow the prefix.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        // For "a.json" the prefix has 12 characters, so just 18-character names get this far. The
        // link itself is examined, so a symbolic link fails the regular-file test and stays.
        struct stat st{};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::getuid() && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace vorn
