#pragma once
// The file operations of a project browser: a listing that says what each entry is where the
// directory tells, a folder's device and inode (links followed), creating a file that must not exist
// yet, renaming that never replaces, and a path with the links of its existing part resolved.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::ProjectFiles {

enum class EntryType { file, folder, link, other, unknown };
struct Entry {
    std::string name;
    EntryType type = EntryType::unknown;
};
// The entries of a folder (without "." and ".."); none when it cannot be opened.
std::optional<std::vector<Entry>> list(const std::string& folder);

struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
// The folder at the path (links followed); none when no folder is there.
std::optional<Identity> folderIdentity(const std::string& path);

enum class CreateOutcome { created, exists, failed };
// Creates the file exclusively (O_CREAT|O_EXCL, no link followed) with the bytes and permission bits
// (the umask not applied); a file whose write fails is removed again.
CreateOutcome createNew(const std::string& path, const std::string& bytes, mode_t mode);

struct RenameError {
    bool exists = false;  // something is at the destination
    std::string text;
};
// Renames without replacing anything at the destination (renameat2 RENAME_NOREPLACE; where the file
// system lacks it, a hard link then unlink for files).
Result<void, RenameError> renameNoReplace(const std::string& from, const std::string& to);

// Creates one folder (its parent must exist); false when it cannot.
bool makeFolder(const std::string& path, mode_t mode = 0755);

// The absolute path with every symbolic link of its existing leading part resolved; the part that
// does not exist is appended as it is.
std::string resolvedPath(const std::string& path);

}  // namespace vorn::ProjectFiles
