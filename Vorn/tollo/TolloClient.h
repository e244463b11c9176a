#pragma once
// The only place that runs the fleet-comms tool `tollo`: one poll of the radar (all channels, or one
// channel with its recent envelopes), the reading of one envelope into a Markdown file, and the
// doctor's explanation of a failed poll. Every run goes through `/bin/zsh -lc` in the seat folder
// (~/Library/Application Support/Vorn/tollo, whose .tollo.json names the seat), one at a time on
// the serial queue "vorn.tollo"; results come back to the main loop. The interface is virtual so
// that the desk's tests can answer polls themselves.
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
    // The path of the written envelope, or none when there is nothing to show.
    using ShowDone = std::function<void(std::optional<std::string>)>;

    // How long each kind of run may take; tests shorten them.
    struct Timeouts {
        double poll = 20;
        double envelope = 15;
        double doctor = 10;
        // From SIGTERM to SIGKILL of a run's process group after its time-out.
        double grace = 2;
    };

    virtual ~TolloClient() = default;

    // This machine is enrolled with a hub: ~/.tollo/satellite.json exists (its content is never read).
    static bool enrolled();
    static std::string seatFolder();
    static std::string envelopeFolder();
    virtual void fetch(std::optional<std::string> channel, std::optional<int> recent, Done done) = 0;
    virtual void show(const std::string& channel, long long seq, ShowDone done) = 0;

    // The client that runs the real tool; results are posted to `loop`.
    static std::shared_ptr<TolloClient> make(RunLoop& loop);
    static std::shared_ptr<TolloClient> make(RunLoop& loop, Timeouts timeouts);
};

}  // namespace vorn
