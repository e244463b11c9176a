#pragma once
// The door to the desktop-reading tool kesp: where it is (`VORN_KESP`, else
// `<program folder>/../Helpers/kesp`), where its index lives
// (`~/Library/Application Support/Vorn/kesp/index.json`), the environment it gets (`KESP_CALLER`,
// `KESP_INDEX`), and the index built once before the first question. Callers run on background
// threads: a run blocks for the tool's whole run, at most `runTimeout`; an index build holds one
// program-wide lock for at most `buildTimeout`, after which the tool's process group is ended.
#include <map>
#include <string>
#include <vector>

namespace vorn::KespDoor {

std::string path();
// Whether the tool is an executable file at `path()`; callers skip it otherwise.
bool present();
// The index file's path; its folder is made the first time (a failure is left to the tool).
std::string index();
// This process's environment with `KESP_CALLER` and `KESP_INDEX` set (replacing inherited values).
std::map<std::string, std::string> environment(const std::string& caller);
// Builds the index when there is no index file: one build at a time, written to a temporary path and
// put in place only when the tool exited 0 with a JSON object. Logs the build's verdict and time.
void ensureIndex(const std::string& caller);
// One run's standard output (its errors are dropped) and, when the tool did not answer as it should,
// why: it is not there, could not start, gave no answer within `runTimeout` (it is then stopped and
// the output is ""), or ended with a failing status or a signal.
struct Answer {
    std::string output;
    std::string problem;  // "" when the tool ran and exited 0
};
Answer ask(const std::vector<std::string>& words, const std::string& caller);
// The output of `ask`.
std::string exec(const std::vector<std::string>& words, const std::string& caller);

// The ask assistant's warm-up at launch: when the tool is present, the index ensured and a cheap find
// ("battery") run as "vorn-warm", its answer dropped; logs the time when the whole took over 1 s.
// Blocks; `warmUpInBackground` runs it on a thread of its own.
void warmUp();
void warmUpInBackground();
inline constexpr double warmUpDelay = 8.0;

inline double runTimeout = 10.0;
inline double buildTimeout = 60.0;

}  // namespace vorn::KespDoor
