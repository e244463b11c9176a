/*
 * Collects the agent sessions of the listed machines. poll starts one background ssh listing for
 * each host that has none running; if that fails, the same chain goes on to a TCP listing.
 * Whichever result comes last is posted to the main loop, where apply clears the in-flight mark,
 * updates the per-host maps and reports a change. The background steps are static functions that
 * reach the object through a weak pointer inside the posted task, so the maps need no lock. The
 * parse counts are the exception: they are written in the background and sit behind their own
 * mutex.
 */
#include "Vorn/agents/RemoteLobby.h"

#include <unistd.h>

#include <chrono>
#include <mutex>

#include "Platform/core/Background.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/StreamSocket.h"
#include "Vorn/agents/SshCommand.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {

struct Counts {
    int raw = 0;
    int dead = 0;
};

std::mutex& parseLock() {
    static std::mutex m;
    return m;
}
// Touch this only with parseLock held: parse writes it from a background task while apply reads it
// through parseCounts on the main loop.
std::map<std::string, Counts>& lastParse() {
    static std::map<std::string, Counts> m;
    return m;
}

std::vector<std::string> listedHosts() {
    return UserDefaults::standard().stringArray("remote.hosts").value_or(std::vector<std::string>{});
}

// Seconds on a clock that never steps back, so setting the system time cannot stretch or cut a
// deadline.
double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<RemoteLobby> RemoteLobby::make() { return std::shared_ptr<RemoteLobby>(new RemoteLobby()); }

// Reads the defaults anew at each call, so an edited host list takes effect at the next poll.
std::vector<std::string> RemoteLobby::hosts() {
    std::vector<std::string> out;
    for (const auto& host : listedHosts()) {
        // A name beginning with "-" would be an ssh option, and the defaults file can hold anything.
        if (RemoteLobbyRules::isHostName(host)) {
            out.push_back(host);
        } else if (warnedHosts_.insert(host).second) {
            Log::warn("lobby: skipping \"" + host + "\" — not a host name");
        }
    }
    return out;
}

// Walks the configured list instead of byHost: this gives the user's order, and a host taken off
// the list disappears here even though its rows are still stored.
std::vector<RemoteLobby::Listed> RemoteLobby::all() const {
    std::vector<Listed> out;
    for (const auto& host : listedHosts())
        if (auto it = byHost.find(host); it != byHost.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

void RemoteLobby::poll() {
    auto names = hosts();
    if (polls == 0) {
        std::string joined;
        for (const auto& h : names) joined += (joined.empty() ? "" : ", ") + h;
        Log::info("lobby: polling " + (names.empty() ? std::string("no hosts — `vorn remote hosts add <name>`") : joined));
    }
    ++polls;
    auto poster = RunLoop::main().poster();
    for (const auto& host : names) {
        // insert reports false while an earlier listing of this host is unanswered, so a slow host
        // never gathers a pile of ssh runs. With the default bounds that can take 20 s for ssh and
        // then 4 s for TCP. apply removes the mark.
        if (!inFlight.insert(host).second) continue;
        std::weak_ptr<RemoteLobby> weak = weak_from_this();
        // Copied here because the background lambdas must not read members off the main loop.
        uint16_t port = serverPort;
        listViaSSH(host, [weak, host, port, poster](Rows viaSSH) {
            if (viaSSH) {
                poster.post([weak, host, rows = std::move(viaSSH)]() mutable {
                    if (auto self = weak.lock()) self->apply(host, std::move(rows), Transport::ssh);
                });
                return;
            }
            list(host, tcpListTimeout, [weak, host, poster, sshText = viaSSH.error()](Rows viaTCP) {
                // When both ways fail, both texts are kept, since either one may name the real
                // cause.
                Rows result = viaTCP ? std::move(viaTCP)
                                     : Rows(tl::unexpected("ssh: " + sshText + " · muster: " + viaTCP.error()));
                poster.post([weak, host, result = std::move(result)]() mutable {
                    if (auto self = weak.lock()) self->apply(host, std::move(result), Transport::zuriva);
                });
            }, port);
        });
    }
}

// Runs on the main loop for success and failure alike. It has to erase the in-flight mark on both,
// or the host would never be polled again.
void RemoteLobby::apply(const std::string& host, Rows result, Transport via) {
    inFlight.erase(host);
    // An optional keeps "no rows known" apart from "listed, but empty". A host that fails on its
    // very first poll goes from none to none and so causes no onChange.
    std::optional<std::vector<Listed>> before;
    if (auto it = byHost.find(host); it != byHost.end()) before = it->second;
    if (!result) {
        byHost.erase(host);
        auto known = errors.find(host);
        // A host that stays down with the same text is logged once, not at each poll; a success
        // erases the text, so the next failure is logged again.
        if (known == errors.end() || known->second != result.error())
            Log::warn("lobby " + host + ": " + result.error());
        errors[host] = result.error();
    } else {
        // Logs on the first success and when the number of rows changes, for example from 2 to 3.
        // Rows that change in content alone still reach onChange through the comparison below.
        if (!before || before->size() != result->size())
            Log::info("lobby " + host + ": " + std::to_string(result->size()) + " agent session(s) via " +
                      std::string(RemoteLobbyRules::rawValue(via)) +
                      (before ? " (was " + std::to_string(before->size()) + ")" : std::string()) + parseCounts(host));
        byHost[host] = *result;
        errors.erase(host);
        transport[host] = via;
    }
    std::optional<std::vector<Listed>> after;
    if (auto it = byHost.find(host); it != byHost.end()) after = it->second;
    if (after == before) return;
    if (onChange) onChange();
}

// Each path calls done once, inside the background task; a caller that needs the main loop has to
// post there itself.
void RemoteLobby::ssh(const std::string& host, const std::string& command,
                      std::function<void(Result<std::string, std::string>)> done, double timeoutSeconds) {
    Background::run("vorn.lobby.ssh", [host, command, done = std::move(done), timeoutSeconds] {
        auto argv = SshCommand::argv(host, command);
        if (!argv) return done(tl::unexpected(argv.error()));
        ProcessSpec spec;
        spec.argv = *argv;
        // A remote command that keeps running would keep its host in flight for ever.
        spec.timeoutSeconds = timeoutSeconds;
        auto result = ChildProcess::runSync(spec);
        if (!result.launched) return done(tl::unexpected("ssh: " + result.error));
        if (result.timedOut)
            return done(tl::unexpected("ssh: no answer in " + std::to_string(static_cast<int>(timeoutSeconds)) + " s"));
        // Follows the shell convention for a process ended by a signal: signal 9 becomes status
        // 137.
        int status = result.signal ? 128 + result.signal : result.exitCode;
        if (status == 0) return done(std::move(result.standardOutput));
        done(tl::unexpected(RemoteLobbyRules::sshFailure(status, result.standardError, host)));
    });
}

void RemoteLobby::listViaSSH(const std::string& host, std::function<void(Rows)> done) {
    ssh(
        host, RemoteLobbyRules::listScript(),
        [host, done = std::move(done)](Result<std::string, std::string> output) {
            if (!output) return done(tl::unexpected(output.error()));
            // One ssh run brings back both the list answer and the status map, which are taken
            // apart here before parsing.
            auto [answer, status] = RemoteLobbyRules::splitListOutput(*output);
            done(parse(answer, host, status));
        },
        sshListTimeout);
}

void RemoteLobby::list(const std::string& host, double timeoutSeconds, std::function<void(Rows)> done,
                       uint16_t port) {
    Background::run("vorn.lobby.tcp", [host, timeoutSeconds, done = std::move(done), port] {
        const std::string timeout = "timeout after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
        // One deadline covers connecting and all reads, so a host that sends a few bytes at a time
        // cannot renew its allowance.
        double deadline = monotonic() + timeoutSeconds;
        auto fd = StreamSocket::connectTcp(host, port, timeoutSeconds);
        if (!fd) {
            if (fd.error() == StreamSocket::ConnectError::cannotResolve)
                return done(tl::unexpected("cannot resolve " + host));
            // The clock decides the wording: with a 4 s bound, a failure after 0.1 s reads as
            // refused, one at 4 s as a timeout.
            return done(tl::unexpected(monotonic() >= deadline ? timeout : std::string("connection refused")));
        }
        if (!StreamSocket::sendAll(*fd, "{\"op\":\"list\"}\n")) {
            ::close(*fd);
            return done(tl::unexpected(std::string("send failed")));
        }
        std::string buffer;
        std::vector<char> chunk(1 << 20);
        for (;;) {
            double left = deadline - monotonic();
            if (left <= 0) {
                ::close(*fd);
                return done(tl::unexpected(timeout));
            }
            ssize_t n = StreamSocket::receive(*fd, chunk.data(), chunk.size(), left);
            // Nothing to take yet; going round again is bounded by the deadline check above.
            if (n == -2) continue;
            if (n < 0) {
                ::close(*fd);
                return done(tl::unexpected(std::string("receive failed")));
            }
            if (n == 0) break;
            buffer.append(chunk.data(), static_cast<size_t>(n));
            if (buffer.find('\n') != std::string::npos) break;
        }
        ::close(*fd);
        // The answer is one line. Bytes after the newline are dropped, and if the host closed
        // without sending one, all that arrived is parsed.
        auto nl = buffer.find('\n');
        done(parse(nl == std::string::npos ? buffer : buffer.substr(0, nl), host, {}));
    });
}

RemoteLobby::Rows RemoteLobby::parse(std::string_view bytes, const std::string& host,
                                     const RemoteLobbyRules::StatusMap& status) {
    auto parsed = RemoteLobbyRules::parse(bytes, host, status);
    if (!parsed) return tl::unexpected(parsed.error());
    {
        std::lock_guard lock(parseLock());
        // A failed parse returns before this, so the counts of the last good answer stay.
        lastParse()[host] = {parsed->raw, parsed->dead};
    }
    return std::move(parsed->rows);
}

// Gives text such as " [raw 5, dead 2]" to append to a log line, or nothing for a host that has
// not been parsed.
std::string RemoteLobby::parseCounts(const std::string& host) {
    std::lock_guard lock(parseLock());
    auto it = lastParse().find(host);
    if (it == lastParse().end()) return {};
    return " [raw " + std::to_string(it->second.raw) + ", dead " + std::to_string(it->second.dead) + "]";
}

void RemoteLobby::transcript(const std::string& host, int64_t pid, uint64_t maxBytes,
                             std::function<void(Result<RemoteLobbyRules::Transcript, std::string>)> done) {
    ssh(host, RemoteLobbyRules::transcriptCommand(pid, maxBytes),
        [done = std::move(done)](Result<std::string, std::string> output) {
            if (!output) return done(tl::unexpected(output.error()));
            done(RemoteLobbyRules::readTranscriptReply(*output));
        });
}

// Starts one background run per host and does not wait for them; their results are dropped.
void RemoteLobby::closeMasters() {
    for (const auto& host : listedHosts()) {
        auto argv = SshCommand::exitMasterArgv(host);
        if (!argv) continue;
        ProcessSpec spec;
        spec.argv = *argv;
        spec.timeoutSeconds = 10;
        Background::run("vorn.lobby.exit", [spec] { ChildProcess::runSync(spec); });
    }
}

}  // namespace vorn
