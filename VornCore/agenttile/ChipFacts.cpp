/*
 * Builds the texts of the chip row and its menus from session metadata, pipeline runs and
 * harvested links. These functions keep nothing between calls: the caller supplies the clock as
 * `now`, so the same input gives the same text. The compact segments and the longer pipeline menu
 * share `age` and `stageName`, which keeps their wording in step.
 */
#include "VornCore/agenttile/ChipFacts.h"

#include <chrono>
#include <map>

#include "VornCore/agents/SessionControls.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn::ChipFacts {

using AgentPipeline::Stage;
using AgentPipeline::State;

// DIR is present even without a directory, while BRANCH, MODEL and MODE are left out when their
// value is unknown, so callers must look chips up by label and not by position.
std::vector<Chip> chips(const std::string& cwd, const AgentStream::Meta& meta, const std::optional<ContextGauge>& ctx,
                        const std::optional<std::string>& liveMode) {
    std::vector<Chip> out;
    out.emplace_back("DIR", cwd.empty() ? "—" : UnicodeText::upper(AgentRecord::projectName(cwd)));
    // Git reports "HEAD" in place of a branch name when the checkout is detached, so that value
    // names no branch.
    if (meta.branch && *meta.branch != "HEAD") out.emplace_back("BRANCH", *meta.branch);
    if (meta.model) {
        std::string value = AgentStream::modelLabel(*meta.model);
        // Window size and effort are parts of the MODEL chip; without a model neither appears,
        // even when known.
        if (ctx) value += " · " + ContextGauge::compact(ctx->window);
        if (meta.effort) value += " · " + (*meta.effort == "medium" ? std::string("MED") : UnicodeText::upper(*meta.effort));
        out.emplace_back("MODEL", value + " ▾");
    }
    // The live mode wins over the one recorded in the metadata, which may lag behind a switch.
    const std::optional<std::string> mode = liveMode ? liveMode : meta.permissionMode;
    if (mode) out.emplace_back("MODE", SessionControls::label(*mode) + " ▾");
    return out;
}

std::string age(std::optional<Date> t, Date now) {
    if (!t) return "—";
    // A time later than `now` gives a negative count and so reads "NOW".
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(now - *t).count();
    if (s < 60) return "NOW";
    if (s <= 3599) return std::to_string(s / 60) + "M";
    // The limit is 172799 s, one second short of 48 hours, so days start at "2D" and "1D" does not
    // occur.
    if (s <= 47 * 3600 + 3599) return std::to_string(s / 3600) + "H";
    return std::to_string(s / 86400) + "D";
}

namespace {

std::string stageName(Stage s) { return UnicodeText::upper(rawValue(s)); }

}  // namespace

std::vector<Segment> segments(const std::vector<AgentPipeline::Run>& runs, Date now) {
    if (runs.empty()) return {};
    std::map<Stage, const AgentPipeline::Run*> byStage;
    // A later run of the same stage replaces an earlier one. The map points into `runs`, which
    // outlives it.
    for (const auto& r : runs) byStage[r.stage] = &r;
    std::vector<Segment> out;
    for (Stage stage : {Stage::build, Stage::test, Stage::deploy}) {
        const std::string name = stageName(stage);
        const auto it = byStage.find(stage);
        if (it == byStage.end()) {
            out.push_back({name, Segment::Look::none});
            continue;
        }
        const AgentPipeline::Run& r = *it->second;
        switch (r.state) {
            case State::running: out.push_back({name + " · RUN", Segment::Look::running}); break;
            // A run without a recorded end is aged from `at` instead.
            case State::passed: out.push_back({name + " · " + age(r.ended ? r.ended : r.at, now), Segment::Look::passed}); break;
            case State::failed: out.push_back({name + " · FAIL", Segment::Look::failed}); break;
            case State::stopped: out.push_back({name + " · STOP", Segment::Look::stopped}); break;
        }
    }
    return out;
}

// Adds two rows per run in the order given, status then indented command, without merging runs of
// one stage as `segments` does.
std::vector<std::string> pipelineMenu(const std::vector<AgentPipeline::Run>& runs, Date now) {
    std::vector<std::string> out{"PIPELINE · this session's last build, test and deploy"};
    for (const auto& r : runs) {
        std::string status;
        const std::string ended = age(r.ended ? r.ended : r.at, now) + " ago";
        switch (r.state) {
            case State::running: status = "running since " + age(r.at, now) + " ago"; break;
            case State::passed: status = "passed · " + ended; break;
            case State::failed:
                status = "FAILED" + (r.exit ? " (exit " + std::to_string(*r.exit) + ")" : std::string()) + " · " + ended;
                break;
            case State::stopped: status = "stopped · " + ended; break;
        }
        if (r.runs > 1) status += " · " + std::to_string(r.runs) + " runs, " + std::to_string(r.failures) + " failed";
        out.push_back(stageName(r.stage) + " · " + status);
        out.push_back("    " + r.command);
    }
    return out;
}

std::string linksHeading(std::size_t count) { return "LINKS · " + std::to_string(count) + " · click opens · ⌥ copies"; }

std::vector<LinkEntry> linkEntries(const std::vector<LinkFinder::Harvested>& links) {
    std::vector<LinkEntry> out;
    // Entries past `maxMenuLinks` are dropped, whereas `linksHeading` prints whatever count it is
    // given.
    for (std::size_t i = 0; i < links.size() && i < maxMenuLinks; ++i) {
        const std::string shortText = LinkFinder::shortText(links[i].url, 60);
        // Both titles use the shortened text; the entry's `url` keeps the absolute address.
        out.push_back({(i < 9 ? std::to_string(i + 1) + "  " : std::string()) + shortText, "Copy  " + shortText,
                       links[i].url.absolute(), links[i].context});
    }
    return out;
}

}  // namespace vorn::ChipFacts
