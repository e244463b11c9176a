// libFuzzer target for agent transcripts (JSON Lines written by the agent CLI): any bytes go through
// the rows and every reader built on them (items, meta, feed, pipeline runs, context gauge,
// subagent runs, a subagent's meta from its session, a teammate's summary from its first row)
// without a crash, a hang or undefined behaviour; and the rows parsed with only the fields the readers
// use read exactly as the rows with every field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VornCore/agenttile/SubagentFiles.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "VornCore/transcripts/Subagents.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/TranscriptTail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // What the application does with a file: the tail first (small chunks reach the cut-line path).
    std::string text = TranscriptTail::read(TailBytes(bytes), 50, 1 << 20, 64);
    auto rows = AgentStream::rows(text);
    std::int64_t last = 0;
    for (const auto& row : rows) {
        if (row.n <= last) std::abort();  // rows keep their line numbers, ascending
        last = row.n;
    }
    auto items = AgentStream::itemsFromRows(rows, 300);
    auto meta = AgentStream::metaFromRows(rows);
    auto feed = AgentFeed::entriesFromRows(rows, 300);
    auto title = AgentFeed::title(rows);
    auto shown = AgentStream::shownRows(text);
    if (shown.size() != rows.size()) std::abort();
    for (size_t i = 0; i < rows.size(); ++i)
        if (shown[i].n != rows[i].n) std::abort();
    if (AgentStream::itemsFromRows(shown, 300) != items || AgentStream::metaFromRows(shown) != meta) std::abort();
    auto shownFeed = AgentFeed::entriesFromRows(shown, 300);
    if (shownFeed.entries != feed.entries || shownFeed.title != feed.title || AgentFeed::title(shown) != title) std::abort();
    if (AgentPipeline::runs(shown) != AgentPipeline::runs(rows)) std::abort();
    (void)AgentFeed::pending(text);
    (void)ContextGauge::fromTranscriptTail(text);
    // A subagent without a meta file is described by its session's Task call.
    (void)SubagentFiles::metaFromSession("a1", text);
    // A long session is searched in pieces.
    SubagentFiles::CallLines lines({"a1"});
    for (size_t at = 0; at < bytes.size(); at += 37) lines.feed(bytes.substr(at, 37));
    (void)SubagentFiles::metaFromSession("a1", lines.finish());
    // A teammate is described by its first row.
    (void)SubagentFiles::teammateSummary(bytes.substr(0, bytes.find('\n')));
    if (auto meta = Subagents::meta("agent-fuzz", bytes.substr(0, std::min<size_t>(bytes.size(), 4096))))
        (void)Subagents::run(*meta, text);
    // The raw bytes too, as the readers that take a whole transcript see them.
    (void)AgentStream::itemsFromJSONL(bytes, 300);
    return 0;
}
