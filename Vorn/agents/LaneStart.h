#pragma once
// A structured session's holder as it comes up. The holder is launched on its own with its standard
// error kept in a file, so that one which ends before it serves (its vendor tool not found, a bad
// argument) can say why; its leftover socket is removed then. The reason is remembered per vendor
// together with what the holder's search depends on (PATH, the vendor's override, the login shell and
// its profile files, Vorn's configuration): while those stay as they were, a new start of that vendor
// is refused at once with the same reason instead of leaving another dead holder behind. Main thread.
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class LaneStart {
public:
    enum class Fate { starting, serving, died };

    // Launches `argv` (the holder program first) for session `id` of `agent`.
    static Result<std::shared_ptr<LaneStart>, std::string> launch(const std::vector<std::string>& argv,
                                                                  const std::map<std::string, std::string>& environment,
                                                                  const std::string& id, const std::string& agent);
    // The start of session `id` while someone still watches it.
    static std::shared_ptr<LaneStart> find(const std::string& id);

    const std::string& id() const { return id_; }
    pid_t pid() const { return pid_; }
    // Serving once the holder has written its record; died once, without a record, the program
    // launched has left and nothing takes a connection on the session's socket. A holder that died is
    // cleared up (its socket and record files removed) and its reason remembered for its vendor when
    // this is first seen.
    Fate fate();
    // Why the holder ended: the last line it wrote to its standard error, or a plain sentence.
    const std::string& reason() const { return reason_; }
    // Looks at `fate()` until it is not `starting` or `seconds` have passed.
    Fate await(double seconds);

    // Why the vendor `agent` could not be started last time, while nothing it depends on has changed.
    static std::optional<std::string> knownMissing(const std::string& agent);
    static void forgetMissing(const std::string& agent);

private:
    LaneStart() = default;
    std::string id_, agent_, errorPath_, reason_;
    pid_t pid_ = -1;
    Fate fate_ = Fate::starting;
};

}  // namespace vorn
