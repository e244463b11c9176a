/*
 * Runs a holder program's recovery verbs as child processes and turns each ending into a value.
 * Listing answers with rows or nothing, and the candidate form tries programs in turn; recover and
 * dismiss check the id, then share runVerb, which maps the ending to an Outcome.
 */
#include "Vorn/agents/HolderVerbs.h"

#include "Platform/core/ChildProcess.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionIds.h"

namespace vorn::HolderVerbs {

using HolderRecovery::Outcome;

namespace {

Outcome runVerb(std::vector<std::string> argv) {
    ProcessSpec spec;
    spec.argv = std::move(argv);
    spec.timeoutSeconds = kRecoverTimeout;
    ProcessResult r = ChildProcess::runSync(spec);
    if (!r.launched) {
        Log::warn("recovery: cannot run " + spec.argv[0] + ": " + r.error);
        return Outcome::failed(-1, r.error);
    }
    // Tested before the signal, so a run cut off at its deadline reads as no answer whatever ended
    // it.
    if (r.timedOut) return Outcome::of(Outcome::Kind::noAnswer);
    // Follows the shell's convention: signal 9 gives code 137.
    if (r.signal != 0) return Outcome::failed(128 + r.signal, "killed by signal " + std::to_string(r.signal));
    return HolderRecovery::outcome(r.exitCode, r.standardOutput);
}

}  // namespace

std::optional<std::vector<HolderRecovery::Row>> listRecoverable(const std::string& program) {
    ProcessSpec spec;
    spec.argv = {program, "list", "--recoverable", "--json"};
    spec.timeoutSeconds = kListTimeout;
    ProcessResult r = ChildProcess::runSync(spec);
    // The exit code is not looked at; rows judges by the output.
    if (!r.launched || r.timedOut || r.signal != 0) return std::nullopt;
    return HolderRecovery::rows(r.standardOutput);
}

std::optional<std::vector<HolderRecovery::Row>> listRecoverable(const std::vector<std::string>& candidates) {
    // An empty list of rows is still an answer and ends the search.
    for (const auto& program : candidates)
        if (auto rows = listRecoverable(program)) return rows;
    Log::info("recovery: no holder here has the recovery verbs \u2014 ledger only");
    return std::nullopt;
}

Outcome recover(const std::string& program, const std::string& id, RecoverMode mode) {
    if (!SessionIds::isHolderId(id)) return Outcome::of(Outcome::Kind::noSuchSession);
    std::vector<std::string> argv{program, "recover", id};
    if (mode == RecoverMode::fresh) argv.push_back("--fresh");
    return runVerb(std::move(argv));
}

Outcome dismiss(const std::string& program, const std::string& id) {
    if (!SessionIds::isHolderId(id)) return Outcome::of(Outcome::Kind::noSuchSession);
    return runVerb({program, "dismiss", id});
}

}  // namespace vorn::HolderVerbs
