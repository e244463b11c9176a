// The `tollo` verb and the status report every accepted sub-verb answers with.
#include <chrono>

#include <nlohmann/json.hpp>

#include "Vorn/base/CommandResult.h"
#include "Vorn/tollo/TolloClient.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/tollo/TolloTile.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn {

namespace {

// Seconds since 1970 with a fraction, from the wall clock and not a steady one, so the value can
// jump when the system time is set.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

nlohmann::json TolloPanel::status() {
    // `failure` and `snapshot` are passed as raw pointers and are null until a poll has ended that
    // way; the report has to accept both.
    return ServiceReports::tolloReport(TolloClient::enrolled(), tile != nullptr, scanning, failure.get(), snapshot.get(),
                                       wallNow());
}

CommandResult TolloPanel::cli(const std::vector<std::string>& words) {
    // Checked before the sub-verb is read, so even `status` is refused on a machine that is not
    // enrolled.
    if (!TolloClient::enrolled())
        return CommandResult::refusal(ReplyCode::notFound,
                                      "this machine is not enrolled on a tollo hub (no ~/.tollo/satellite.json) \u2014 "
                                      "tollo enroll --hub <hub-url>");
    const std::string sub = words.empty() ? "status" : words[0];
    if (sub == "open") {
        // toggle() flips the state, so the check makes `open` on an open panel, and likewise
        // `close` on a closed one, do nothing and still succeed.
        if (!isOpen()) toggle();
    } else if (sub == "close") {
        if (isOpen()) toggle();
    } else if (sub == "refresh") {
        // This starts a poll, or does nothing while one is running. The report below does not wait
        // for its result.
        refresh();
    } else if (sub == "view") {
        // The length is tested first, which keeps words[1] from being read when the target is
        // missing.
        if (words.size() < 2 || !view(words[1]))
            return CommandResult::refusal(
                ReplyCode::usage,
                "usage: vorn tollo view needs|channels|listen|ledger|requests|roster|#<channel>|#<channel>:<seq>");
    } else if (sub != "status") {
        return CommandResult::refusal(ReplyCode::usage,
                                      "usage: vorn tollo [open|close|refresh|status|view <section|#channel>]");
    }
    return CommandResult::success(status());
}

}  // namespace vorn
