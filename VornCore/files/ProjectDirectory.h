#pragma once
// What the project tree needs of a file system: listing a folder, telling a folder (links followed)
// with its device and inode, reading a small text file and creating a file that must not exist yet.
// The application's real one is in Vorn/files; tests give a map of their own.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class ProjectDirectory {
public:
    virtual ~ProjectDirectory() = default;

    // What a listing says of an entry without asking further; `other` needs a look that follows links.
    enum class Hint { file, folder, other };
    struct Listed {
        std::string name;
        Hint hint = Hint::other;
    };
    // A folder's identity: the same folder reached by two paths has the same one.
    struct FolderID {
        uint64_t device = 0;
        uint64_t inode = 0;
        auto operator<=>(const FolderID&) const = default;
    };
    enum class Created { created, exists, failed };

    // The names in a folder (hidden ones too, without "." and ".."), none when it cannot be listed.
    virtual std::optional<std::vector<Listed>> list(const std::string& folder) const = 0;
    // The identity of the folder at `path`, links followed; none when no folder is there.
    virtual std::optional<FolderID> folder(const std::string& path) const = 0;
    // A text file read whole, none when it is missing, unreadable or larger than `cap` bytes.
    virtual std::optional<std::string> read(const std::string& path, uint64_t cap) const = 0;
    // Creates the file at `path` with the bytes and permission bits, never replacing anything there.
    virtual Created createNew(const std::string& path, const std::string& bytes, mode_t mode) = 0;
};

}  // namespace vorn
