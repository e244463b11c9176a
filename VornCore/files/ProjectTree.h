#pragma once
// A project folder for the files drawer: one folder's entries in display order (folders first, each
// group by name, case-insensitively), a walk of the whole project into relative file paths (each
// folder entered once, so links that point back up the tree end), the kinds of new file and their
// free "untitled" names, and creating a new file that never replaces one.
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class ProjectDirectory;
struct IgnoreRules;

namespace ProjectTree {

struct Entry {
    std::string name;
    std::string path;  // the listed folder's path with the name appended
    bool isDir = false;
    bool ignored = false;
    bool operator==(const Entry&) const = default;
};

struct Kind {
    std::string_view kind;
    std::string_view label;
    std::string_view ext;
    std::string_view body;
};

struct Walked {
    std::vector<std::string> files;  // relative to the root, "/"-separated
    bool truncated = false;
};

// The entries of `folder` (a path at or below `root`), sorted; ignored ones only with `showIgnored`.
std::vector<Entry> children(const std::string& folder, const std::string& root, const IgnoreRules& rules,
                            bool showIgnored, const ProjectDirectory& directory);
// Every file below the root, a folder's own files before its subfolders' (the last-listed subfolder
// entered first); `truncated` when a file beyond `limit` exists.
Walked walk(const std::string& root, const IgnoreRules& rules, bool showIgnored, size_t limit,
            const ProjectDirectory& directory);

// md, txt, swift, json, sh, in menu order.
const std::vector<Kind>& kinds();
// The row of `kind`, the "txt" row for an unknown one.
const Kind& kindRow(std::string_view kind);
// "untitled.<ext>", else "untitled 2.<ext>", "untitled 3.<ext>"…; no suffix for an empty ext.
std::string untitled(std::string_view ext, const std::set<std::string>& existing);
// A given name as it is when free, else "<stem> 2.<ext>", "<stem> 3.<ext>"…
std::string freeName(const std::string& given, const std::set<std::string>& existing);
// A name that stays in its folder: not empty, not "." or "..", no "/" and no NUL.
bool plainName(std::string_view name);

// Creates a file of `kind` in `folder` under a free name (the given one when it is free): its path,
// or the refusal text. A name taken meanwhile gets the next number, never overwritten; "sh" files
// are made executable.
Result<std::string, std::string> create(const std::string& folder, std::string_view kind,
                                        const std::optional<std::string>& name, const std::optional<std::string>& body,
                                        ProjectDirectory& directory);

}  // namespace ProjectTree
}  // namespace vorn
