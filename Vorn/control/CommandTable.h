#pragma once
// The control socket's verbs: the verb is matched against the table in order (exactly, case
// sensitive), its words are read and the handler's answer is returned unchanged. `dispatch` runs on
// the main thread only, inside the claimed job.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn::CommandTable {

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

// Every verb in matching order ("centre" and its spelling "center" are one verb).
const std::vector<std::string_view>& verbs();
// Verbs whose handlers are not in the program yet: they answer code 5 "<verb>: not available yet".
bool isPlaceholder(std::string_view verb);

}  // namespace vorn::CommandTable
