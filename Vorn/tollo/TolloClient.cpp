/*
 * Runs the `tollo` command-line tool in the background and turns its output into radar snapshots,
 * failures or saved envelope files. The caller's thread builds the command line, and a job on one
 * serial queue runs it and judges the result, so the runs of a client never overlap. A poll that
 * fails is followed by a second run, of the tool's own doctor, to find a better explanation. An
 * envelope that is read ends up as a file in the cache folder, and the caller gets its path.
 */
#include "Vorn/tollo/TolloClient.h"

#include <fmt/format.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr const char* kSeatFile = ".tollo.json";
constexpr const char* kSeat = R"({"seat": "vorn", "channel": "vorn"})";
// Starts with the prefix that fetch looks for, so the default poll can take a channel and a recent
// count.
constexpr const char* kDefaultPoll = "tollo radar --json";

// One run of the tool through the login shell.
struct Run {
    // Stays -1 when the process could not be launched.
    int status = -1;
    std::string out;
    std::string err;
    bool timedOut = false;
    bool launchFailed = false;
};

// What the queue's jobs work with. Jobs hold it, never the client, so that the client (and its
// queue) is always let go on the main thread.
class ToolRuns {
public:
    explicit ToolRuns(TolloClient::Timeouts timeouts) : timeouts_(timeouts) {}
    using Failure = Tollo::Failure;
    using Outcome = TolloClient::Outcome;

    // The seat folder and its seat file, made once per process; an existing seat file is the
    // user's and is never rewritten.
    void makeSeat() {
        if (seatMade_) return;
        seatMade_ = true;
        const std::string folder = TolloClient::seatFolder();
        Paths::makeDirectories(folder);
        const std::string file = Paths::join(folder, kSeatFile);
        if (!Paths::exists(file)) (void)writeFileAtomically(file, kSeat);
    }

    // The seat comes first because its folder is the working directory of the run. The command is
    // one string that the shell parses, so callers must quote whatever they put into it.
    Run run(const std::string& command, double timeout) {
        makeSeat();
        ProcessSpec spec;
        spec.argv = {"/bin/zsh", "-lc", command};
        spec.workingDirectory = TolloClient::seatFolder();
        spec.timeoutSeconds = timeout;
        spec.terminateGraceSeconds = timeouts_.grace;
        ProcessResult r = ChildProcess::runSync(spec);
        Run out;
        if (!r.launched) {
            out.launchFailed = true;
            out.err = r.error;
            return out;
        }
        // A run ended by a signal gets the shell's usual number: signal 9 becomes 137.
        out.status = r.signal ? 128 + r.signal : r.exitCode;
        // Standard output is kept byte for byte, and envelope checks its encoding itself.
        out.out = std::move(r.standardOutput);
        // A tool that explained itself in a broken encoding still explained itself.
        out.err = UnicodeText::sanitized(std::move(r.standardError));
        out.timedOut = r.timedOut;
        return out;
    }

    // Turns a failed run into something the user can act on: first a fix named by the doctor, then
    // the run's own error text, then a stock hint. A failed launch skips the doctor, which starts
    // through the same shell. The doctor runs inside the same job, so a failing poll holds the
    // queue for both runs.
    Failure explain(const std::string& message, const Run& run) {
        if (run.launchFailed) return {"`tollo` could not be started", run.err, std::nullopt};
        const Run doctor = this->run("tollo doctor --json", timeouts_.doctor);
        if (auto found = Tollo::doctorFix(doctor.out)) return {message, found->first, found->second};
        std::string detail = Tollo::errorDetail(run.err);
        if (detail.empty()) detail = "no output \u2014 is the hub reachable?";
        return {message, detail, std::nullopt};
    }

    Outcome poll(const std::string& command) {
        const Run r = run(command, timeouts_.poll);
        auto read = Tollo::radar(r.out);
        if (auto* refusal = std::get_if<Tollo::Refusal>(&read)) {
            // The time-out is tested before the exit status, so a poll that ran too long is not
            // reported by its exit code. The refusal's own line is used only when the tool exited
            // with 0.
            const std::string message = r.timedOut     ? "poll timed out after " + seconds(timeouts_.poll) + " s"
                                        : r.status != 0 ? "poll failed (exit " + std::to_string(r.status) + ")"
                                                        : refusal->line();
            return explain(message, r);
        }
        // Exit 2 with a readable snapshot still counts as a good poll. The same output with exit 1
        // is reported as "poll exited 1".
        if (r.status != 0 && r.status != 2) return explain("poll exited " + std::to_string(r.status), r);
        return std::get<Tollo::Snapshot>(std::move(read));
    }

    // Failures here come back as an empty result with no explanation, and the doctor is not asked.
    std::optional<std::string> envelope(const std::string& command, const std::string& channel, long long seq,
                                        const std::string& folder) {
        const Run r = run(command, timeouts_.envelope);
        if (r.status != 0 || r.out.empty() || !UnicodeText::isValidUtf8(r.out)) return std::nullopt;
        // The name depends only on channel and number, so showing an envelope again replaces its
        // earlier file.
        const std::string path = Paths::join(folder, Tollo::envelopeFileName(channel, seq));
        // Written whole and renamed: the viewer may be watching the file.
        AtomicWriteOptions options;
        // Lets the write create the folder if it is absent, as nothing else here makes it.
        options.createParents = 0755;
        if (!writeFileAtomically(path, Tollo::envelopeText(channel, r.out), options)) return std::nullopt;
        return path;
    }

    // "20", or "1.5" for a shortened time-out.
    static std::string seconds(double s) { return fmt::format("{}", s); }

private:
    TolloClient::Timeouts timeouts_;
    bool seatMade_ = false;  // touched only on the queue
};

class ToolClient final : public TolloClient {
public:
    ToolClient(RunLoop& loop, Timeouts timeouts)
        : runs_(std::make_shared<ToolRuns>(timeouts)), queue_("vorn.tollo", loop) {}

    void fetch(std::optional<std::string> channel, std::optional<int> recent, Done done) override {
        // Read on the main thread: the user defaults belong to it.
        std::string command = UserDefaults::standard().string("tollo.command").value_or("");
        if (command.empty()) command = kDefaultPoll;
        // Only a command with this prefix is given the options. With channel "ops" and recent 5
        // the default gains --channel with the quoted name, then --recent 5; any other configured
        // command runs exactly as written, whatever channel was asked for.
        if (command.starts_with("tollo radar")) {
            if (channel) command += " --channel " + Tollo::shellQuoted(*channel);
            if (recent) command += " --recent " + std::to_string(*recent);
        }
        queue_.async<Outcome>([runs = runs_, command] { return runs->poll(command); }, std::move(done));
    }

    void show(const std::string& channel, long long seq, ShowDone done) override {
        const std::string command =
            "tollo show --channel " + Tollo::shellQuoted(channel) + " --seq " + std::to_string(seq);
        const std::string folder = envelopeFolder();
        queue_.async<std::optional<std::string>>(
            [runs = runs_, command, channel, seq, folder] { return runs->envelope(command, channel, seq, folder); },
            std::move(done));
    }

private:
    std::shared_ptr<ToolRuns> runs_;
    SerialQueue queue_;
};

}  // namespace

// Tests only that the file exists; its contents are not read.
bool TolloClient::enrolled() { return Paths::exists(Paths::join(Paths::home(), ".tollo/satellite.json")); }

std::string TolloClient::seatFolder() { return Paths::join(Paths::appSupport(), "tollo"); }

std::string TolloClient::envelopeFolder() { return Paths::join(Paths::caches(), "tollo"); }

std::shared_ptr<TolloClient> TolloClient::make(RunLoop& loop) { return make(loop, Timeouts{}); }

// The way to get a client with other time-outs, since the implementing class is private to this
// source.
std::shared_ptr<TolloClient> TolloClient::make(RunLoop& loop, Timeouts timeouts) {
    return std::make_shared<ToolClient>(loop, timeouts);
}

}  // namespace vorn
