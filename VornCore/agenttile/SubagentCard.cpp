/*
 * Builds the two subagent rows as styled text, piece by piece, with colours given as roles. The
 * crew row puts a branch line under the given text and, while the run is unfinished, its last
 * activity. The hand-back card goes from title and facts to count chips, file links and the
 * report, and a line break is added only before parts that are present. Nothing is kept between
 * calls, so folding or unfolding the report means building the card again.
 */
#include "VornCore/agenttile/SubagentCard.h"

#include <algorithm>
#include <chrono>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/agenttile/Markdown.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn::StreamRender {

namespace {

StyledAttrs attrs(Face face, Tint colour, double kern = 0) {
    StyledAttrs a;
    a.face = face;
    a.colour = colour;
    a.kern = kern;
    return a;
}

// The first line of the report that is not blank, untrimmed, cut to 89 characters and "…" past 90.
std::string firstReportLine(std::string_view report) {
    std::size_t start = 0;
    // The start may equal the size when the report is empty or ends in a line break. substr
    // accepts that position and gives an empty line, after which the search stops.
    while (start <= report.size()) {
        const std::size_t end = report.find('\n', start);
        const std::string_view line = report.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!trimmedBlanks(line).empty()) {
            // The length is measured in UTF-16 units, not UTF-8 bytes: a line of 90 units stays
            // whole, while one of 91 becomes its first 89 and "…".
            const std::u16string units = Utf16Text::fromUtf8(line);
            // Characters as the text system counts them: UTF-16 units.
            if (units.size() > 90) return Utf16Text::toUtf8(units.substr(0, 89)) + "…";
            return std::string(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {};
}

}  // namespace

StyledText crewBody(std::string_view text, const Subagents::Run& run) {
    StyledText out(text, attrs(Face::system(13, Face::Weight::medium), Tint::text()));
    out.append("\n┗━ " + Subagents::branchLine(run),
               attrs(Face::system(11.5, Face::Weight::semibold), run.done ? Tint::text(0.5) : Tint::primary(), 0.6));
    if (!run.done && run.last) out.append("\n    ⟶ " + *run.last, attrs(Face::mono(11), Tint::text(0.55)));
    return out;
}

// The run may be null: the card then has a general title and no facts, while the chips, links and
// report come from the hand-back alone.
StyledText handbackCard(const Subagents::Handback& handback, const Subagents::Run* run, bool expanded,
                        std::string_view home) {
    const StyledAttrs dim = attrs(Face::system(11.5), Tint::text(0.55));
    StyledText out("✓ ", attrs(Face::system(13, Face::Weight::bold), Tint::primary()));
    out.append(run ? run->meta.description : "Subagent report", attrs(Face::system(13, Face::Weight::semibold), Tint::text()));
    if (run) {
        std::vector<std::string> facts;
        if (run->meta.model) facts.push_back(*run->meta.model);
        // A duration needs both times; with either one absent the fact is left out rather than
        // shown as zero.
        if (run->started && run->updated)
            facts.push_back(Subagents::duration(std::chrono::duration<double>(*run->updated - *run->started).count()));
        const long long tools = run->toolCount();
        if (tools > 0) facts.push_back(std::to_string(tools) + " tool" + (tools == 1 ? "" : "s"));
        if (!facts.empty()) {
            std::string joined;
            for (const std::string& f : facts) joined += (joined.empty() ? "" : " · ") + f;
            out.append("  ·  " + joined, dim);
        }
    }
    if (!handback.counts.empty() || !handback.paths.empty()) out.append("\n", dim);
    for (const Subagents::Handback::Count& count : handback.counts) {
        // A severity name with a count of 0 keeps the plain look, so "CRITICAL 0" does not stand
        // out. The name must match the list exactly, including case.
        const bool severe = count.value >= 1 && std::ranges::find(severityNames, count.name) != std::end(severityNames);
        StyledAttrs chip = attrs(Face::display(11), severe ? Tint::inkOnAmber() : Tint::text(0.85), 0.8);
        chip.background = severe ? Tint::amber() : Tint::panel();
        out.append(" " + count.name + " " + std::to_string(count.value) + " ", chip);
        // The gap has default attributes and so no background. It also keeps two chips of the same
        // look from merging into one coloured run.
        out.append("  ", StyledAttrs{});
    }
    for (std::size_t i = 0; i < handback.paths.size() && i < 3; ++i) {
        const std::string& path = handback.paths[i];
        StyledAttrs link = attrs(Face::system(11.5, Face::Weight::medium), Tint::accentN(1));
        link.underline = Tint::accentN(1);
        // A path that gives no URL is still shown in the link style, but carries no link to open.
        if (auto url = LinkFinder::pathURL(path, home)) link.link = url->absolute();
        out.append("📄 " + lastComponent(path) + "  ", link);
    }
    if (expanded) {
        out.append("\n", dim);
        out.append(markdown(handback.report, Tint::text()));
    } else {
        out.append("\n▸ report  " + firstReportLine(handback.report), dim);
    }
    return out;
}

}  // namespace vorn::StreamRender
