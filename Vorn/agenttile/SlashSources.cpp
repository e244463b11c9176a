/*
 * Gathers slash commands from the tool's built-ins, command files, skills and plugins into one
 * list sorted by name. load asks each source in turn and keeps the first command of a name, so the
 * order of its calls is the order of precedence. The folder readers append to a shared vector, and
 * a file that cannot be read or is not UTF-8 adds nothing. builtins looks in its cache file before
 * it runs the strings program.
 */
#include "Vorn/agenttile/SlashSources.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "VornCore/agenttile/SlashVersion.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

#include <algorithm>
#include <set>

namespace vorn::SlashSources {
namespace {

// Sorting makes the result independent of the order in which the file system lists names, which
// matters because load keeps the first of two equal names.
std::vector<std::string> sortedList(const std::string& folder) {
    std::vector<std::string> names = FileSystem::list(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void append(std::vector<SlashCommand>& out, const std::string& file, std::string_view fallback, std::string_view source,
            std::string_view prefix) {
    auto text = readWholeFile(file);
    if (!text || !UnicodeText::isValidUtf8(*text)) return;
    SlashCommand command = SlashCatalog::fromMarkdown(*text, fallback, source);
    // A prefixed command answers only to its full name: prefix "tools:" and name "lint" give
    // "tools:lint". Its aliases are dropped because they would carry no prefix.
    if (!prefix.empty()) {
        command.name = std::string(prefix) + command.name;
        command.aliases.clear();
        command.picker = false;
    }
    out.push_back(std::move(command));
}

// The agent tool's program for a version: its versions folder, else where ~/.local/bin/claude leads.
std::optional<std::string> program(const std::string& version) {
    const std::string installed = Paths::join(home(), ".local/share/claude/versions/" + version);
    if (FileSystem::attributes(installed)) return installed;
    const std::string link = Paths::join(home(), ".local/bin/claude");
    const std::string target = FileSystem::followLinks(link);
    if (target == link) return std::nullopt;  // no link
    return target;
}

}  // namespace

std::string home() { return Paths::home(); }

void mdCommands(std::vector<SlashCommand>& out, const std::string& folder, std::string_view source,
                std::string_view prefix) {
    for (const std::string& name : sortedList(folder)) {
        if (!name.ends_with(".md")) continue;
        // Cuts the three characters of ".md", so "deploy.md" passes "deploy" as the fallback.
        append(out, Paths::join(folder, name), std::string_view(name).substr(0, name.size() - 3), source, prefix);
    }
}

void skills(std::vector<SlashCommand>& out, const std::string& folder, std::string_view source, std::string_view prefix) {
    // Entries are not checked for being folders: where no SKILL.md can be read, append simply adds
    // nothing.
    for (const std::string& name : sortedList(folder))
        append(out, Paths::join(Paths::join(folder, name), "SKILL.md"), name, source, prefix);
}

std::vector<SlashCommand> builtins(std::string_view versionText, std::string_view tool) {
    // The version comes from a transcript; only a plain name may become part of a path.
    const std::string version = SlashVersion::safe(versionText);
    const std::string folder = Paths::caches();
    Paths::makeDirectories(folder);
    const std::string cache = Paths::join(folder, "slash-" + version + ".txt");
    // A cache file that can be read settles the matter, even an empty one; the program is then
    // neither looked for nor scraped.
    if (auto cached = readWholeFile(cache)) return SlashCatalog::builtins(UnicodeText::sanitized(std::move(*cached)));

    const std::optional<std::string> path = program(version);
    // Nothing is cached when the program is not found, so a later call looks for it again.
    if (!path || !FileSystem::attributes(*path)) return {};
    ProcessSpec spec;
    spec.argv = {std::string(tool), "-n", "6", *path};
    spec.timeoutSeconds = scrapeTimeoutSeconds;
    // 256 shifted left by 20 is 268,435,456 bytes, or 256 MiB.
    spec.outputLimit = 256u << 20;
    const ProcessResult result = ChildProcess::runSync(spec);
    if (!result.launched) return {};

    std::vector<std::string> kept;
    const std::string output = UnicodeText::sanitized(result.standardOutput);
    // A line must hold both markers to be kept, so the cache stores only candidate lines and not
    // the program's whole string dump.
    for (std::string_view line : UnicodeText::split(output, '\n', false))
        if (line.find("name:\"") != std::string_view::npos && line.find("description:\"") != std::string_view::npos)
            kept.emplace_back(line);
    const std::string joined = TextLines::join(kept, "\n");
    // Only a scrape that ran to a clean end is kept: a killed or failed one must be tried again rather
    // than leave an empty cache that hides the built-ins of this version for good.
    if (result.succeeded()) (void)writeFileAtomically(cache, joined);
    // Output of a run that failed or timed out is still used for this call, though it was not
    // cached.
    return SlashCatalog::builtins(joined);
}

std::vector<SlashCommand> load(std::string_view version, std::string_view cwdText, std::string_view tool) {
    const std::string h = home();
    const std::string cwd(cwdText);
    // Built-ins come first, so a file with the name of a built-in does not replace it.
    std::vector<SlashCommand> all = builtins(version, tool);
    mdCommands(all, Paths::join(h, ".claude/commands"), "user", "");
    if (!cwd.empty()) mdCommands(all, Paths::join(cwd, ".claude/commands"), "project", "");
    skills(all, Paths::join(h, ".claude/skills"), "skill", "");
    if (!cwd.empty()) skills(all, Paths::join(cwd, ".claude/skills"), "skill", "");
    const std::string cacheRoot = Paths::join(h, ".claude/plugins/cache");
    for (const std::string& market : sortedList(cacheRoot)) {
        const std::string marketPath = Paths::join(cacheRoot, market);
        for (const std::string& plugin : sortedList(marketPath)) {
            const std::string pluginPath = Paths::join(marketPath, plugin);
            // Only the newest version folder of a plugin is read; a plugin for which none is found
            // is passed over.
            const std::optional<std::string> newest = SlashVersion::newest(FileSystem::list(pluginPath));
            if (!newest) continue;
            const std::string versionPath = Paths::join(pluginPath, *newest);
            mdCommands(all, Paths::join(versionPath, "commands"), "plugin:" + plugin, plugin + ":");
            skills(all, Paths::join(versionPath, "skills"), "plugin:" + plugin, plugin + ":");
        }
    }
    std::vector<SlashCommand> unique;
    std::set<std::string> taken;
    // insert reports false for a name already taken. With "review" in both the user's and the
    // project's folder, the user's stays because it was appended earlier.
    for (SlashCommand& c : all)
        if (taken.insert(c.name).second) unique.push_back(std::move(c));
    std::stable_sort(unique.begin(), unique.end(), [](const SlashCommand& a, const SlashCommand& b) { return a.name < b.name; });
    return unique;
}

}  // namespace vorn::SlashSources
