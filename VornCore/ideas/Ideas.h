#pragma once
// A project's queue of ideas, kept in the plain Markdown file <root>/.drane/IDEAS.md so that people,
// agents and other tools can edit it with any editor. This half is pure: it reads the text into a
// document, writes a document back in one fixed layout, names spec files and builds the texts the
// queue sends to agents. The file operations live in Vorn/thoughts.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/text/RawValue.h"

namespace vorn::Ideas {

using Time = std::chrono::system_clock::time_point;

// In file order: the sections are written in this order.
enum class Status { inbox, promoted, done, dropped };
inline constexpr RawCase<Status> kStatusCases[]{
    {Status::inbox, "inbox"}, {Status::promoted, "promoted"}, {Status::done, "done"}, {Status::dropped, "dropped"}};
constexpr std::span<const RawCase<Status>> rawCases(Status) { return kStatusCases; }

// "## Inbox" …
std::string_view heading(Status status);
// "- [ ]" for the inbox, "- [x]" for the others.
std::string_view checkMark(Status status);
// The status whose heading the line is exactly.
std::optional<Status> statusFromHeading(std::string_view line);

struct Idea {
    std::int64_t id = 0;  // 0: not yet numbered
    std::string text;
    Status status = Status::inbox;
    std::string ts;                   // creation stamp as written; may be empty
    std::optional<std::string> spec;  // relative to the .drane folder, e.g. specs/7-faster-drawer.md
    bool operator==(const Idea&) const = default;
};

struct Doc {
    std::string preamble;  // text before the first section heading, trailing white space removed
    std::vector<Idea> ideas;
    // Lines under a section that are not ideas (notes, other headings, "- [X]", indented lines), in
    // their order, one list per status: written after that section's ideas so no hand edit is lost.
    // A run of blank lines among them is one empty line; none ends a list.
    std::array<std::vector<std::string>, 4> others;

    std::int64_t nextID() const;
    // Appends an inbox idea with the next id (line breaks in the text become spaces); returns the id.
    std::int64_t add(std::string_view text, std::string_view ts);
    // Sets the status of the first idea with that id; false when there is none.
    bool set(std::int64_t id, Status status);
    const Idea* idea(std::int64_t id) const;
    Idea* idea(std::int64_t id);
    // Gives every idea numbered 0, in document order, the next free id.
    void assignMissingIDs();
    bool operator==(const Doc&) const = default;
};

// The outcome of promoting an idea to a spec file.
struct PromoteResult {
    enum class Kind { promoted, already, missing };
    Kind kind = Kind::missing;
    std::string spec;  // relative to the .drane folder; empty for missing
    bool operator==(const PromoteResult&) const = default;
};

// <root>/.drane/IDEAS.md
std::string file(std::string_view root);
// <root>/.drane
std::string draneFolder(std::string_view root);

// The reading rules, without numbering.
Doc parse(std::string_view text);
// One line (trailing white space already removed) standing in a section.
std::optional<Idea> parseLine(std::string_view line, Status section);
// The fixed layout; a document with nothing in it is one line feed.
std::string render(const Doc& doc);
// The text of a file as loaded: parsed and numbered.
Doc loaded(std::string_view text);

// "specs/<id>-<slug>.md", or "specs/<id>.md" when the slug is empty.
std::string specPath(std::int64_t id, std::string_view text);
// Lower-case ASCII letters and digits, runs of anything else as one "-", at most 50 characters.
std::string slugify(std::string_view text);
// The first content of a spec file.
std::string scaffold(std::int64_t id, std::string_view text, std::string_view date);

// The message that hands an idea to an agent tab; `how` "next" or "context".
std::string handMessage(const Idea& idea, std::string_view root, std::string_view how);
std::string partnerPrompt();
std::string partnerKickoff(const Idea& idea, std::string_view root);

// A spec path that may be opened: relative, under "specs/" and without a ".." component.
bool safeSpecPath(std::string_view spec);

}  // namespace vorn::Ideas
