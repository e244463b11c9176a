#pragma once
// Every entry below a folder, links not followed: regular files, folders, symbolic links (with their
// target text) and anything else, by path relative to the folder.
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::TreeWalk {

struct Entry {
    enum class Kind { file, directory, link, other };
    Kind kind = Kind::other;
    std::string path;        // relative, "/"-separated
    std::string linkTarget;  // links only
    bool executable = false;  // files only: the owner may run it
};

// Depth first, names sorted; the refusal names the folder that could not be read.
Result<std::vector<Entry>, std::string> walk(const std::string& root);

}  // namespace vorn::TreeWalk
