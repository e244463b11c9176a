#pragma once
// The holder programs the application starts: the terminal holder beside the running program, a
// lane-capable one where a build carries it, and the holder's one-shot verbs run to their end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct HolderPrograms {
    // The holder for terminal sessions: `vorn-zire` beside the running program.
    static std::string termHolderPath();
    // A lane-capable holder (VORN_LANE_HOLDER, else that `vorn-zire` when it carries the holder's
    // mark, else a developer build), or none.
    static std::optional<std::string> laneHolderPath();

    struct Run {
        int32_t code = -1;  // the exit status, the signal that ended it, -1 when it could not start
        std::string out;
        bool timedOut = false;
    };
    // How long a one-shot holder verb may run (10 s; tests shorten it).
    static double deadline;
    // Runs a holder verb to its end on the calling thread (never the main thread).
    static Run run(const std::string& path, const std::vector<std::string>& arguments);
    // A folder of throwaway work (the system's temporary folders), whose sessions nobody resumes.
    static bool scratchFolder(const std::string& path);
};

}  // namespace vorn
