#pragma once
// An in-memory project folder for the project-tree tests: folders, files and links to folders by
// absolute path, with a way to make the next exclusive creates find their name taken.
#include <map>
#include <set>
#include <string>

#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectDirectory.h"

namespace vorn {

class MapDirectory : public ProjectDirectory {
public:
    std::map<std::string, std::string> files;      // path → contents
    std::map<std::string, uint64_t> folders;       // path → inode
    std::map<std::string, std::string> links;      // path → folder path it points at
    std::set<std::string> takenOnCreate;           // names another writer takes just before us
    std::map<std::string, mode_t> modes;
    mutable int lists = 0;

    void folder(const std::string& path) { folders[path] = folders.size() + 1; }

    std::optional<std::vector<Listed>> list(const std::string& folder) const override {
        ++lists;
        if (!this->folder(folder)) return std::nullopt;
        const std::string real = resolved(folder);
        std::vector<Listed> out;
        auto add = [&](const std::string& path, Hint hint) {
            if (PathText::parent(path) == real) out.push_back({PathText::lastComponent(path), hint});
        };
        for (const auto& [p, _] : files) add(p, Hint::file);
        for (const auto& [p, _] : folders) add(p, Hint::folder);
        for (const auto& [p, _] : links) add(p, Hint::other);
        return out;
    }
    std::optional<FolderID> folder(const std::string& path) const override {
        auto it = folders.find(resolved(path));
        if (it == folders.end()) return std::nullopt;
        return FolderID{1, it->second};
    }
    std::optional<std::string> read(const std::string& path, uint64_t cap) const override {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > cap) return std::nullopt;
        return it->second;
    }
    Created createNew(const std::string& path, const std::string& bytes, mode_t mode) override {
        if (takenOnCreate.erase(PathText::lastComponent(path))) {
            files[path] = "theirs";
            return Created::exists;
        }
        if (files.count(path) || folders.count(path)) return Created::exists;
        if (!folders.count(PathText::parent(path))) return Created::failed;
        files[path] = bytes;
        modes[path] = mode;
        return Created::created;
    }

private:
    // A path with its links replaced (each prefix that is a link, in turn).
    std::string resolved(const std::string& path) const {
        std::string out = path;
        for (int round = 0; round < 16; ++round) {
            bool changed = false;
            for (const auto& [link, target] : links) {
                if (out == link || out.starts_with(link + "/")) {
                    out = target + out.substr(link.size());
                    changed = true;
                }
            }
            if (!changed) break;
        }
        return out;
    }
};

}  // namespace vorn
