#pragma once
// What the desk uses of the fleet-comms client: whether this machine is enrolled with a hub (the
// file ~/.tollo/satellite.json exists), one poll of the radar (all channels, or one channel with
// its recent envelopes) and the reading of one envelope into a file. Results come back on the main
// loop. The program's client until the tool runner is built (`standIn`) answers every poll with
// the failure of a tool that could not be started, and every envelope with none.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "VornCore/tollo/Tollo.h"

namespace vorn {

class RunLoop;

class TolloClient {
public:
    using Failure = Tollo::Failure;
    using Outcome = std::variant<Tollo::Snapshot, Failure>;
    using Done = std::function<void(Outcome)>;
    // The path of the written envelope, or none when it could not be read.
    using ShowDone = std::function<void(std::optional<std::string>)>;
    virtual ~TolloClient() = default;

    static bool enrolled();
    virtual void fetch(std::optional<std::string> channel, std::optional<int> recent, Done done) = 0;
    virtual void show(const std::string& channel, long long seq, ShowDone done) = 0;

    static std::shared_ptr<TolloClient> standIn(RunLoop& loop);
};

}  // namespace vorn
