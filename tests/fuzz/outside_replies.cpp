// What other programs and machines print back, through the readers that take it: the session
// analysis tool's brief, another machine's session list and transcript reply over ssh, a remote
// lane's first bytes, the desktop-reading tool's run output and a multiplexer sidebar's text. The
// first byte picks the reader; none may crash or hang, and each keeps its promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VornCore/agents/LaneReplies.h"
#include "VornCore/agents/RemoteLobbyRules.h"
#include "VornCore/layout/CmuxSidebar.h"
#include "VornCore/layout/SnapPlan.h"
#include "VornCore/transcripts/TrovelBrief.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0:
            if (auto brief = vorn::TrovelBrief::parse(text))
                for (const auto& file : brief->workingSet) (void)file.path.size();
            break;
        case 1: {
            auto [answer, status] = vorn::RemoteLobbyRules::splitListOutput(text);
            if (auto list = vorn::RemoteLobbyRules::parse(answer, "host", status)) {
                if (list->rows.size() > size_t(list->raw)) std::abort();
                if (list->dead > list->raw) std::abort();
            }
            break;
        }
        case 2:
            // Bytes that are not UTF-8 come back as U+FFFD, three bytes each.
            if (auto reply = vorn::RemoteLobbyRules::readTranscriptReply(text))
                if (reply->text.size() > 3 * text.size()) std::abort();
            break;
        case 3:
            (void)vorn::LaneReplies::remoteError(text);
            break;
        case 4:
            (void)vorn::SnapPlan::restoreValue(text, "fallback");
            // A run counts as done only on a verdict of its own.
            if (!vorn::SnapPlan::failure(text, "") && text.find("verdict") == std::string_view::npos) std::abort();
            break;
        case 5:
            if (auto entry = vorn::CmuxSidebar::parse(text))
                if (entry->name.empty() || entry->index <= 0) std::abort();
            break;
    }
    return 0;
}
