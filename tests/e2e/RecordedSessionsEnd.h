#pragma once
// At the end of a test, the sessions recorded in its folders (holder records, agent-tool session
// files: every JSON file with a "pid" or a "holder_pid") are killed and waited for, also when an
// assertion ended the test early: holders outlive the vorn that started them by design, and one left
// writing into the test's home would keep that folder from being removed. Only a process this test
// program started is ended: a record may name a pid that has gone and been given to another program.
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct RecordedSessionsEnd {
    std::vector<std::string> folders;

    ~RecordedSessionsEnd() {
        std::vector<int> pids;
        for (const auto& folder : folders)
            for (const auto& name : FileSystem::list(folder)) {
                if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
                const auto record =
                    nlohmann::json::parse(readWholeFile(folder + "/" + name).value_or(""), nullptr, false);
                if (!record.is_object()) continue;
                for (const char* key : {"pid", "holder_pid"}) {
                    const auto pid = record.find(key);
                    if (pid != record.end() && pid->is_number_integer() && startedByThisProgram(pid->get<int>()))
                        pids.push_back(pid->get<int>());
                }
            }
        for (int pid : pids) ::kill(pid, SIGKILL);
        eventually([&] {
            for (int pid : pids)
                if (::kill(pid, 0) == 0 && !zombie(pid)) return false;
            return true;
        }, 10, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    }

private:
    // A killed child of the test itself stays a zombie until reaped: it runs no more.
    static bool zombie(int pid) {
        const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    }
};

}  // namespace vorn::test
