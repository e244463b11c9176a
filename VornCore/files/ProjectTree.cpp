/*
 * Lists project folders under the ignore rules, walks a project into relative paths, and creates
 * files under free names. Both children and walk go through listFolder, which filters, looks up
 * folder identities and sorts; walk feeds the folders it gets back through a stack. Creation picks
 * a name from a listing, but leaves it to createNew to decide whether that name is really free,
 * and retries with the next number. Everything asked of the file system goes through the
 * ProjectDirectory passed in.
 */
#include "VornCore/files/ProjectTree.h"

#include <algorithm>
#include <map>

#include "VornCore/files/IgnoreRules.h"
#include "VornCore/files/NameOrder.h"
#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectDirectory.h"

namespace vorn::ProjectTree {

namespace {

// How often `create` takes the next number when a racing writer keeps taking it.
constexpr int kCreateAttempts = 1000;

// An entry with what the walk needs besides: the path the ignore rules match, and the folder
// identity, which is set exactly when isDir is true.
struct Listed {
    Entry entry;
    std::string rel;
    std::optional<ProjectDirectory::FolderID> id;
};

// One folder's kept entries in display order, with their relative paths (below `rel`).
std::vector<Listed> listFolder(const std::string& folder, const std::string& rel, const IgnoreRules& rules,
                               bool showIgnored, const ProjectDirectory& directory) {
    std::vector<Listed> out;
    auto names = directory.list(folder);
    if (!names) return out;
    for (const auto& item : *names) {
        // These names are dropped before showIgnored is looked at, so asking for ignored entries
        // does not bring them back.
        if (IgnoreRules::never().count(item.name)) continue;
        Listed listed;
        listed.entry.name = item.name;
        listed.entry.path = PathText::joined(folder, item.name);
        // Only a plain file skips the lookup. A folder hint still needs it for the identity, and a
        // link to learn whether it leads to a folder; when no folder is found, the entry counts as
        // a file.
        if (item.hint != ProjectDirectory::Hint::file) {
            listed.id = directory.folder(listed.entry.path);
            listed.entry.isDir = listed.id.has_value();
        }
        listed.rel = rel.empty() ? item.name : rel + "/" + item.name;
        listed.entry.ignored = rules.ignored(listed.rel, listed.entry.isDir);
        if (listed.entry.ignored && !showIgnored) continue;
        out.push_back(std::move(listed));
    }
    std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        if (a.entry.isDir != b.entry.isDir) return a.entry.isDir;
        return NameOrder::less(a.entry.name, b.entry.name);
    });
    return out;
}

}  // namespace

std::vector<Entry> children(const std::string& folder, const std::string& root, const IgnoreRules& rules,
                            bool showIgnored, const ProjectDirectory& directory) {
    // Both paths are standardised before one is taken relative to the other; without a relative
    // path, names are matched as if they lay directly in the root.
    const std::string base = PathText::standardised(folder);
    const std::string rel = PathText::relative(base, PathText::standardised(root)).value_or(std::string());
    std::vector<Entry> out;
    for (auto& listed : listFolder(folder, rel, rules, showIgnored, directory)) out.push_back(std::move(listed.entry));
    return out;
}

Walked walk(const std::string& root, const IgnoreRules& rules, bool showIgnored, size_t limit,
            const ProjectDirectory& directory) {
    Walked walked;
    const std::string top = PathText::standardised(root);
    std::set<ProjectDirectory::FolderID> entered;
    // Marking the root as entered keeps a link to it from listing the project a second time.
    if (auto id = directory.folder(top)) entered.insert(*id);
    std::vector<std::pair<std::string, std::string>> stack{{top, std::string()}};
    while (!stack.empty()) {
        auto [folder, rel] = std::move(stack.back());
        stack.pop_back();
        for (auto& listed : listFolder(folder, rel, rules, showIgnored, directory)) {
            if (listed.entry.isDir) {
                // A folder reached again (a link back up the tree, or to a sibling) is not entered twice.
                if (listed.id && !entered.insert(*listed.id).second) continue;
                stack.emplace_back(std::move(listed.entry.path), std::move(listed.rel));
                continue;
            }
            // Checked before adding, so exactly `limit` files is no truncation: with a limit of 2,
            // the third file sets the flag and ends the walk.
            if (walked.files.size() >= limit) {
                walked.truncated = true;
                return walked;
            }
            walked.files.push_back(std::move(listed.rel));
        }
    }
    return walked;
}

const std::vector<Kind>& kinds() {
    // kindRow falls back to index 1, so the txt row has to stay second.
    static const std::vector<Kind> table{
        {"md", "Markdown", "md", "# Untitled\n"},
        {"txt", "Text", "txt", ""},
        {"swift", "Swift", "swift", ""},
        {"json", "JSON", "json", "{}\n"},
        {"sh", "Shell", "sh", "#!/bin/sh\n"},
    };
    return table;
}

const Kind& kindRow(std::string_view kind) {
    for (const auto& row : kinds())
        if (row.kind == kind) return row;
    return kinds()[1];
}

std::string untitled(std::string_view ext, const std::set<std::string>& existing) {
    const std::string suffix = ext.empty() ? std::string() : "." + std::string(ext);
    // Names are compared exactly, letter case included. If the file system still sees a clash,
    // create learns it from createNew and asks again.
    if (!existing.count("untitled" + suffix)) return "untitled" + suffix;
    for (int n = 2;; ++n) {
        std::string candidate = "untitled " + std::to_string(n) + suffix;
        if (!existing.count(candidate)) return candidate;
    }
}

std::string freeName(const std::string& given, const std::set<std::string>& existing) {
    if (!existing.count(given)) return given;
    // The last dot splits the name: a taken "a.tar.gz" becomes "a.tar 2.gz". A number already in
    // the name is not continued: a taken "notes 2.md" becomes "notes 2 2.md".
    size_t dot = given.rfind('.');
    // A leading dot (".env") is part of the stem, not an extension.
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? given.substr(0, dot) : given;
    const std::string suffix = hasExt ? given.substr(dot) : std::string();
    for (int n = 2;; ++n) {
        std::string candidate = stem + " " + std::to_string(n) + suffix;
        if (!existing.count(candidate)) return candidate;
    }
}

bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

Result<std::string, std::string> create(const std::string& folder, std::string_view kind,
                                        const std::optional<std::string>& name, const std::optional<std::string>& body,
                                        ProjectDirectory& directory) {
    // A given name comes from agents too: one that leaves the folder is refused, not resolved.
    if (name && !plainName(*name)) return tl::unexpected("\u201c" + *name + "\u201d is not a file name");
    const Kind& row = kindRow(kind);
    std::set<std::string> existing;
    // A failed listing only leaves the set empty; createNew still reports a name that exists.
    if (auto listed = directory.list(folder))
        for (auto& item : *listed) existing.insert(std::move(item.name));
    // A given body is kept even when empty; the kind's starting text stands in only for an absent
    // one.
    const std::string contents = body ? *body : std::string(row.body);
    const mode_t mode = row.kind == "sh" ? 0755 : 0644;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string fileName = name ? freeName(*name, existing) : untitled(row.ext, existing);
        const std::string path = PathText::joined(folder, fileName);
        switch (directory.createNew(path, contents, mode)) {
        case ProjectDirectory::Created::created: return path;
        case ProjectDirectory::Created::failed: return tl::unexpected(std::string("The file couldn\u2019t be saved."));
        // Remembering the taken name makes the next attempt choose another number.
        case ProjectDirectory::Created::exists: existing.insert(fileName); break;
        }
    }
    return tl::unexpected(std::string("The file couldn\u2019t be saved."));
}

}  // namespace vorn::ProjectTree
