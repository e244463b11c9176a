// The agent-support helper's answers and a structured lane's event lines from the holder, through
// the readers that take them. The first byte picks the reader; none may crash or hang, and the lane's
// fold keeps its promises: its sequence number never goes back, and a pending prompt is one of its items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VornCore/shell/AgentSupport.h"
#include "VornCore/transcripts/LaneStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        vorn::AgentSupport::HelperRun run{data[0] % 4 == 0, std::string(text), "exited 2"};
        const nlohmann::json status = vorn::AgentSupport::statusAnswer(run);
        const auto rows = vorn::AgentSupport::verbRows(run);
        // A helper that did not complete is always reported as one failure row at least.
        if (!run.completed && rows.empty()) std::abort();
        (void)vorn::AgentSupport::anyFailed(rows);
        const auto names = vorn::AgentSupport::names({"missing", "stale", "linked"}, status);
        (void)vorn::AgentSupport::questionText(names);
        (void)vorn::AgentSupport::repairLine(rows);
        (void)vorn::AgentSupport::resultText(rows, true);
        (void)vorn::AgentSupport::menuTitle(true, status, std::nullopt);
        (void)vorn::AgentSupport::statusDialog(status, false, true);
        (void)vorn::AgentSupport::doctorRow(true, false, std::string("2026-12-15T10:00:00Z"), status);
        return 0;
    }
    vorn::LaneStream lane;
    std::int64_t seq = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lane.pushLine(text.substr(start, end - start));
        if (lane.lastSeq() < seq) std::abort();
        seq = lane.lastSeq();
        start = end + 1;
    }
    if (lane.pending() && lane.items().empty()) std::abort();
    (void)lane.state();
    return 0;
}
