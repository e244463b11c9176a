/*
 * Implements the project directory interface on the real disk by translating between the
 * platform's file calls and the core's own types, so code such as ProjectTree::create can work
 * without knowing the platform. It keeps no state of its own.
 */
#include "Vorn/files/ProjectDisk.h"

#include "Platform/files/ProjectFiles.h"
#include "Platform/files/ReadOnlyFile.h"

namespace vorn {

// No value means the listing failed, which callers can tell from an empty folder's empty list.
std::optional<std::vector<ProjectDirectory::Listed>> ProjectDisk::list(const std::string& folder) const {
    auto entries = ProjectFiles::list(folder);
    if (!entries) return std::nullopt;
    std::vector<Listed> out;
    out.reserve(entries->size());
    for (auto& e : *entries) {
        Hint hint = e.type == ProjectFiles::EntryType::file     ? Hint::file
                    : e.type == ProjectFiles::EntryType::folder ? Hint::folder
                    : e.type == ProjectFiles::EntryType::other  ? Hint::file
                                                                : Hint::other;
        out.push_back({std::move(e.name), hint});
    }
    return out;
}

// Device and inode together identify a folder whatever path led to it, since an inode number is
// unique only within one device.
std::optional<ProjectDirectory::FolderID> ProjectDisk::folder(const std::string& path) const {
    auto id = ProjectFiles::folderIdentity(path);
    if (!id) return std::nullopt;
    return FolderID{id->device, id->inode};
}

std::optional<std::string> ProjectDisk::read(const std::string& path, uint64_t cap) const {
    auto text = ReadOnlyFile::readRegular(path, cap);
    if (!text) return std::nullopt;
    return *text;
}

// A name already taken is reported apart from other failures, so a caller can react to it
// differently.
ProjectDirectory::Created ProjectDisk::createNew(const std::string& path, const std::string& bytes, mode_t mode) {
    switch (ProjectFiles::createNew(path, bytes, mode)) {
    case ProjectFiles::CreateOutcome::created: return Created::created;
    case ProjectFiles::CreateOutcome::exists: return Created::exists;
    case ProjectFiles::CreateOutcome::failed: break;
    }
    return Created::failed;
}

// One instance for the process, built on first use; the language makes that initialisation
// thread-safe.
ProjectDisk& ProjectDisk::shared() {
    static ProjectDisk disk;
    return disk;
}

}  // namespace vorn
