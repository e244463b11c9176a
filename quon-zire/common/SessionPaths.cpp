/*
 * Checks the identifier before building six paths on one stem; with id "a1", the directories "/s"
 * and "/s/" both give "/s/a1.sock".
 */
#include "quon-zire/common/SessionPaths.h"

#include "quon-zire/common/SessionId.h"

namespace quon {

Result<SessionPaths, std::string> session_paths(const std::string& dir, const std::string& id) {
    if (!is_session_id(id)) return unexpected("not a session id: " + id);
    std::string stem = dir;
    if (stem.empty() || stem.back() != '/') stem.push_back('/');
    stem += id;
    return SessionPaths{stem + ".sock", stem + ".sock.tmp", stem + ".json", stem + ".json.tmp",
                        stem + ".signals.log", stem + ".agent.log"};
}

}  // namespace quon
