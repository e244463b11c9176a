#pragma once
// Who asked: the process id of the control-socket client whose command runs now on the main thread,
// from the socket's peer credentials. None outside a socket command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::ControlCaller {

std::optional<int64_t> pid();

// Sets the caller for the life of the scope (main thread).
class Scope {
public:
    explicit Scope(std::optional<int64_t> pid);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::optional<int64_t> previous_;
};

// The refusal text when the caller runs inside one of the processes (an agent or its holder);
// none when it does not or no caller is known.
std::optional<std::string> refuseInside(const std::vector<int64_t>& processes, const std::string& verb);
// A holder session's processes: its holder and its agent, from its record.
std::vector<int64_t> holderProcesses(const std::string& id);

}  // namespace vorn::ControlCaller
