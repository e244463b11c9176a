/*
 * Keeps an idea list as Markdown text: parse reads it into a Doc, render writes it back, and the
 * remaining functions make paths and messages from single ideas. The section a line stands in
 * decides its status, so a changed status moves the line at the next render. Lines that are not
 * ideas are held per section and written after that section's ideas. parse leaves an idea without
 * a readable id at 0 and loaded numbers it, so look-ups by id belong after loaded.
 */
#include "VornCore/ideas/Ideas.h"

#include <algorithm>

#include "VornCore/text/UnicodeText.h"

namespace vorn::Ideas {
namespace {

// Both marks must have the same length, because parseLine cuts the length of the open one from
// either.
constexpr std::string_view kOpenMark = "- [ ]";
constexpr std::string_view kClosedMark = "- [x]";

// The status value is the position in Doc's per-section list of other lines, so the enumerators
// must stay within its bounds.
std::size_t index(Status status) { return static_cast<std::size_t>(status); }

bool isIdeaMark(std::string_view line) {
    return UnicodeText::startsWith(line, kOpenMark) || UnicodeText::startsWith(line, kClosedMark);
}

// The metadata tokens of an idea line, split at runs of white space.
std::vector<std::string_view> tokens(std::string_view meta) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < meta.size()) {
        const std::size_t at = i;
        // The call moves i past one whole character, so at keeps the byte where that character
        // began and a token can be cut there. The tokens are views into meta and live no longer
        // than its text.
        const char32_t c = UnicodeText::next(meta, i);
        if (UnicodeText::isWhiteOrNewline(c)) {
            if (start != std::string_view::npos) out.push_back(meta.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) out.push_back(meta.substr(start));
    return out;
}

// Writes the form parseLine reads back, such as "- [ ] text  <!--id:7 ts:... spec:...-->". The
// time stamp and the spec path must hold no white space, since the reader splits the metadata
// there and would lose what follows.
std::string ideaLine(const Idea& idea) {
    std::string line{checkMark(idea.status)};
    line += ' ';
    line += idea.text;
    line += "  <!--id:" + std::to_string(idea.id);
    if (!idea.ts.empty()) line += " ts:" + idea.ts;
    if (idea.spec) line += " spec:" + *idea.spec;
    line += "-->";
    return line;
}

}  // namespace

std::string_view heading(Status status) {
    switch (status) {
        case Status::inbox: return "## Inbox";
        case Status::promoted: return "## Promoted";
        case Status::done: return "## Done";
        case Status::dropped: return "## Dropped";
    }
    return "## Inbox";
}

// Promoted, done and dropped share the closed mark, so the mark alone cannot restore a status; the
// section heading does that.
std::string_view checkMark(Status status) { return status == Status::inbox ? kOpenMark : kClosedMark; }

// The match is exact, so callers strip trailing white space first. Another heading gives nothing
// and is kept as ordinary text.
std::optional<Status> statusFromHeading(std::string_view line) {
    for (Status s : allCases<Status>())
        if (line == heading(s)) return s;
    return std::nullopt;
}

// One above the highest id, without filling gaps: 1, 2 and 7 give 8, and an empty list gives 1.
std::int64_t Doc::nextID() const {
    std::int64_t top = 0;
    for (const Idea& i : ideas) top = std::max(top, i.id);
    return top + 1;
}

std::int64_t Doc::add(std::string_view text, std::string_view ts) {
    Idea idea;
    idea.id = nextID();
    idea.text.assign(text);
    // An idea must stay on one line. A line break in its text would part it from its metadata at
    // the next read. A CR LF pair becomes two spaces.
    std::replace(idea.text.begin(), idea.text.end(), '\r', ' ');
    std::replace(idea.text.begin(), idea.text.end(), '\n', ' ');
    idea.ts.assign(ts);
    ideas.push_back(std::move(idea));
    return ideas.back().id;
}

bool Doc::set(std::int64_t id, Status status) {
    Idea* found = idea(id);
    if (!found) return false;
    found->status = status;
    return true;
}

// With duplicate ids the first in document order wins. The pointer leads into ideas, so do not
// hold it across an add.
const Idea* Doc::idea(std::int64_t id) const {
    auto it = std::find_if(ideas.begin(), ideas.end(), [&](const Idea& i) { return i.id == id; });
    return it == ideas.end() ? nullptr : &*it;
}

// as_const selects the const overload; without it this function would call itself without end.
// Casting the const away is allowed because the object is not const here.
Idea* Doc::idea(std::int64_t id) { return const_cast<Idea*>(std::as_const(*this).idea(id)); }

void Doc::assignMissingIDs() {
    // The start is taken once, above the ids already present, so new numbers cannot collide with
    // them: ids 0, 5, 0 become 6, 5, 7.
    std::int64_t next = nextID();
    for (Idea& i : ideas)
        if (i.id == 0) i.id = next++;
}

std::string draneFolder(std::string_view root) { return std::string(root) + "/.drane"; }
std::string file(std::string_view root) { return draneFolder(root) + "/IDEAS.md"; }

std::optional<Idea> parseLine(std::string_view line, Status section) {
    if (!isIdeaMark(line)) return std::nullopt;
    const std::string_view rest = line.substr(kOpenMark.size());
    Idea idea;
    idea.status = section;
    // The last comment opener starts the metadata, so an earlier "<!--" typed into the idea stays
    // part of its text.
    const std::size_t open = rest.rfind("<!--");
    if (open == std::string_view::npos) {
        idea.text.assign(UnicodeText::trimSpaces(rest));
    } else {
        std::string_view meta = rest.substr(open + 4);
        if (UnicodeText::endsWith(meta, "-->")) meta.remove_suffix(3);
        for (std::string_view token : tokens(meta)) {
            if (UnicodeText::startsWith(token, "id:")) {
                long long id = 0;
                // An unreadable number becomes 0, the mark for a missing id, which
                // assignMissingIDs later replaces. The idea itself is kept.
                idea.id = UnicodeText::parseInt64(token.substr(3), id) ? id : 0;
            } else if (UnicodeText::startsWith(token, "ts:")) {
                idea.ts.assign(token.substr(3));
            } else if (UnicodeText::startsWith(token, "spec:")) {
                idea.spec = std::string(token.substr(5));
            }
        }
        idea.text.assign(UnicodeText::trimSpaces(rest.substr(0, open)));
    }
    if (idea.text.empty()) return std::nullopt;
    return idea;
}

Doc parse(std::string_view text) {
    Doc doc;
    std::optional<Status> section;
    std::vector<std::string_view> preamble;
    for (std::string_view line : UnicodeText::split(text, '\n', true)) {
        // Headings and section lines are handled without trailing white space, while the preamble
        // keeps its lines as they were.
        const std::string_view stripped = UnicodeText::trimWhiteEnd(line);
        if (auto status = statusFromHeading(stripped)) {
            section = status;
            continue;
        }
        if (!section) {
            preamble.push_back(line);
            continue;
        }
        if (auto idea = parseLine(stripped, *section)) {
            // parseLine returns nothing both for a line without a mark and for a marked line
            // without text; the test of the mark in the next branch tells the two apart.
            doc.ideas.push_back(std::move(*idea));
        } else if (!isIdeaMark(stripped)) {
            // A hand-written line under a section stays with it, and so do the blank lines that set
            // hand-written headings and paragraphs apart; an idea line without text is gone.
            auto& others = doc.others[index(*section)];
            const bool blank = UnicodeText::trimWhite(stripped).empty();
            if (!blank) others.emplace_back(stripped);
            else if (others.empty() || !others.back().empty()) others.emplace_back();  // a run of them is one
        }
    }
    // The blank lines ending a section are the section's gap, which every write puts back itself.
    for (auto& others : doc.others)
        while (!others.empty() && others.back().empty()) others.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < preamble.size(); ++i) {
        if (i) joined += '\n';
        joined += preamble[i];
    }
    // render adds its own blank line after the preamble, so the trailing ones go here; otherwise
    // the gap would grow with each read and write.
    doc.preamble.assign(UnicodeText::trimWhiteEnd(joined));
    return doc;
}

Doc loaded(std::string_view text) {
    Doc doc = parse(text);
    // The new numbers exist only in the returned Doc until it is rendered and stored.
    doc.assignMissingIDs();
    return doc;
}

std::string render(const Doc& doc) {
    std::string out;
    const std::string_view preamble = UnicodeText::trimWhiteEnd(doc.preamble);
    if (!UnicodeText::trimWhite(preamble).empty()) {
        out += preamble;
        out += "\n\n";
    }
    for (Status status : allCases<Status>()) {
        std::vector<const Idea*> section;
        for (const Idea& i : doc.ideas)
            if (i.status == status) section.push_back(&i);
        const auto& others = doc.others[index(status)];
        // A section with neither ideas nor other lines is left out, heading included.
        if (section.empty() && others.empty()) continue;
        // Ideas are written by ascending id whatever their order in the Doc; ideas with equal ids
        // keep that order.
        std::stable_sort(section.begin(), section.end(), [](const Idea* a, const Idea* b) { return a->id < b->id; });
        out += heading(status);
        out += '\n';
        for (const Idea* i : section) out += ideaLine(*i) + '\n';
        // Other lines follow all the ideas, so a note written between two ideas ends up below
        // both.
        for (const std::string& line : others) out += line + '\n';
        out += '\n';
    }
    // Removes the gap after the last section, so the text ends in one line break; an empty Doc
    // gives just that line break.
    std::string result{UnicodeText::trimWhiteEnd(out)};
    result += '\n';
    return result;
}

std::string slugify(std::string_view text) {
    std::string slug;
    bool lastWasDash = false;
    const std::string lower = UnicodeText::lower(text);
    for (std::string_view ch : UnicodeText::graphemeClusters(lower)) {
        // A cluster longer than one byte counts as a separator, as does an accent on a plain
        // letter, because the two form one cluster. "Café au lait" becomes "caf-au-lait": the é
        // gives the dash and the space after it adds no second one.
        const unsigned char c = ch.size() == 1 ? static_cast<unsigned char>(ch[0]) : 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            slug += static_cast<char>(c);
            lastWasDash = false;
        } else if (!slug.empty() && !lastWasDash) {
            slug += '-';
            lastWasDash = true;
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.size() > 50) {
        // The slug is plain ASCII here, so the cut cannot split a character. It can leave a dash
        // at the end, which is why dashes are trimmed again.
        slug.resize(50);
        while (!slug.empty() && slug.back() == '-') slug.pop_back();
    }
    return slug;
}

std::string specPath(std::int64_t id, std::string_view text) {
    const std::string slug = slugify(text);
    return "specs/" + std::to_string(id) + (slug.empty() ? "" : "-" + slug) + ".md";
}

std::string scaffold(std::int64_t id, std::string_view text, std::string_view date) {
    // The first heading is the idea's own text, which partnerPrompt tells the agent never to
    // rewrite.
    std::string out = "# ";
    out += text;
    out += "\n\n**Promoted from:** idea #" + std::to_string(id) + " \u00B7 ";
    out += date;
    out += "\n**Status:** draft spec \u2014 fill in the sections below, then refine into a plan.\n\n";
    out += "## Goal\n\n## Background / what exists\n\n## Approaches\n\n## Design\n\n## Non-goals\n";
    return out;
}

std::string handMessage(const Idea& idea, std::string_view root, std::string_view how) {
    std::string out = "THOUGHT #" + std::to_string(idea.id) + " (from the idea queue, ";
    out += root;
    out += "/.drane/IDEAS.md): \"" + idea.text + "\".";
    if (idea.spec) {
        out += " The worked-up spec: ";
        out += root;
        out += "/.drane/" + *idea.spec + " \u2014 read it first.";
    }
    out += ' ';
    // Only the exact word "next" asks for the work to be taken up; another value gets the context
    // wording.
    out += how == "next" ? "Take this up once your current work is done; confirm the plan with me before building."
                         : "Context for what you're doing now, not a new task: fold it in where it fits and ask "
                           "before acting on it.";
    return out;
}

// Meant for an idea whose spec is set; without one the sentence names just the folder.
std::string partnerKickoff(const Idea& idea, std::string_view root) {
    std::string out = "Idea #" + std::to_string(idea.id) + ": \"" + idea.text + "\". Its spec is ";
    out += root;
    out += "/.drane/" + idea.spec.value_or("") + " (a scaffold if nobody has worked it yet). ";
    out += "Read it and the code it touches, draft what you can into the spec, then tell me in a few lines what you "
           "drafted and the questions you need answered.";
    return out;
}

// The prompt is the same for each idea. The spec file it calls named in the first message is the
// one partnerKickoff writes out.
std::string partnerPrompt() {
    return "You are a design partner in Vorn's THOUGHTS drawer, working with the person who owns this project on ONE "
           "idea from its queue (.drane/IDEAS.md). Another agent may be building in this project right now: you never "
           "change code, run commands, or touch version control. You work in the idea's spec file (named in the first "
           "message) and nothing else, except a design doc when asked (below). Its first heading is the person's own "
           "words \u2014 never rewrite them. Ground everything in this project: read the code and docs it touches and "
           "cite path:line. Refine WITH the person: ask at most three sharp questions at a time; propose 2-4 genuinely "
           "different approaches (each with what it bets on, what it costs, what it would break, and the cheapest "
           "check that would kill it) and a recommendation. Keep chat replies short \u2014 the spec carries the "
           "substance, so write it there as you go. Where unsure, write an `OPEN QUESTION:` line instead of "
           "inventing. When the person says it is designed: if this project keeps designs in docs/design/, write "
           "docs/design/<YYYY-MM-DD>-<slug>.md in the style of the docs already there (frontmatter with status: "
           "draft), and add a `**Design:**` line linking it at the top of the spec. Never hand work to other agents "
           "yourself.";
}

bool safeSpecPath(std::string_view spec) {
    if (!UnicodeText::startsWith(spec, "specs/")) return false;
    // Compares whole path parts, so "specs/a..b.md" passes while "specs/../x.md" does not.
    for (std::string_view part : UnicodeText::split(spec, '/', true))
        if (part == "..") return false;
    // A zero byte would end the path early in C file calls, which would then open another name
    // than the one checked here.
    return spec.find('\0') == std::string_view::npos;
}

}  // namespace vorn::Ideas
