#pragma once
// The project tree's view of the real file system (Platform/files), for the files drawer and the
// control socket's `files new`.
#include "VornCore/files/ProjectDirectory.h"

namespace vorn {

class ProjectDisk final : public ProjectDirectory {
public:
    std::optional<std::vector<Listed>> list(const std::string& folder) const override;
    std::optional<FolderID> folder(const std::string& path) const override;
    std::optional<std::string> read(const std::string& path, uint64_t cap) const override;
    Created createNew(const std::string& path, const std::string& bytes, mode_t mode) override;

    static ProjectDisk& shared();
};

}  // namespace vorn
