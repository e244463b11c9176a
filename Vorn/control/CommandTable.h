#pragma once
// The control socket's verbs, one table of verb, usage line and handler over the desk's control
// interface: the verb is matched against the table in order (exactly, case sensitive), its words are
// read and the handler's answer is returned unchanged. A verb the table lacks is answered with the
// table's named verbs. `dispatch` runs on the main thread only, inside the claimed job.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn::CommandTable {

using Handler = std::function<CommandResult(const std::vector<std::string>& words, DeskControl& desk)>;

struct Entry {
    std::string_view verb;
    std::string_view usage;  // the verb and its words, as its usage refusals name them
    Handler handler;
    bool named = false;  // named by the unknown-verb reply
};

// Every verb in matching order ("centre" and its spelling "center" are one verb).
const std::vector<Entry>& entries();
// A verb's usage line; empty for a verb the table lacks.
std::string_view usage(std::string_view verb);

CommandResult dispatch(const std::string& cmd, const std::vector<std::string>& args, DeskControl& wm);

// The work of a request that waits for an outside tool (`sorlet status NAME…` the keychain tool's
// status query), to be run off the main thread and answered when it ends, so that the desk answers
// everyone else meanwhile; empty for every other request. It touches no desk state.
std::function<CommandResult()> toolWork(const std::string& cmd, const std::vector<std::string>& args);

// A `perf snap on|off` request (the desktop-reading tool runs once per setting): queued at once
// behind the switches asked before it, its result handed to `answer` on the switches' worker when it
// is done. False, and nothing queued, for every other request.
bool queueSnap(const std::string& cmd, const std::vector<std::string>& args, std::function<void(CommandResult)> answer);

// The answer of a request that its words alone decide (an unknown verb, `ax` without `rearm`), for
// the socket to give without waiting for the main thread; empty when the answer needs the desk.
std::optional<CommandResult> answerFromWords(const std::string& cmd, const std::vector<std::string>& args);

}  // namespace vorn::CommandTable
