#pragma once
// The desktop-reading tool (kesp): where it is (`VORN_KESP`, else `<program folder>/../Helpers/kesp`),
// keeping its index fresh and running it. Each run may take 2 s; a run that does not finish, or a
// tool that is missing, answers nothing. Runs on the calling thread.
#include <string>
#include <vector>

namespace vorn::KespDoor {

std::string path();
// Whether the tool is an executable file at `path()`.
bool present();
// Builds the tool's index when it is missing or stale.
void ensureIndex(const std::string& caller);
// The tool's standard output for the words; "" when it did not run to the end in time.
std::string exec(const std::vector<std::string>& words, const std::string& caller);

inline double runTimeout = 2.0;

}  // namespace vorn::KespDoor
