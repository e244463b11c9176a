/*
 * Keeps the program running through a systemd user unit, by writing the unit file and calling
 * systemctl. Each asynchronous operation hands the queue two closures: one does the blocking work,
 * the other takes its result, updates the cached status_ and calls done. Refreshing and
 * registering both learn the status from query(). The shared alive_ flag makes a completion that
 * runs after destruction return before it touches the object, and done is then not called.
 */
#include "Platform/system/LaunchAgentService.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"

namespace vorn {

namespace {

// Waits for the child to finish or time out, so it is called only from work handed to the queue.
ProcessResult systemctl(std::vector<std::string> args) {
    ProcessSpec spec;
    spec.argv = {"systemctl", "--user"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.timeoutSeconds = LaunchAgentService::systemctlTimeout;
    spec.outputLimit = 64 * 1024;
    return ChildProcess::runSync(spec);
}

// The order matters: standard error says something about the command only once it has started and
// ended in time.
std::string why(const ProcessResult& r, const std::string& what) {
    if (!r.launched) return what + ": systemctl cannot be started: " + r.error;
    if (r.timedOut) return what + ": systemctl did not answer in time";
    std::string err = r.standardError;
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    return what + ": systemctl failed" + (err.empty() ? std::string() : " — " + err);
}

}  // namespace

LaunchAgentService::LaunchAgentService(std::string plistName, std::string program, RunLoop& loop)
    : program_(std::move(program)), loop_(loop), queue_(std::make_unique<SerialQueue>("vorn.keepalive", loop)) {
    const std::string suffix = ".plist";
    // Strictly longer than the suffix, so a bare ".plist" stays whole instead of giving an empty
    // label; "agent.plist" gives "agent".
    label_ = plistName.size() > suffix.size() && plistName.ends_with(suffix)
                 ? plistName.substr(0, plistName.size() - suffix.size())
                 : plistName;
}

LaunchAgentService::~LaunchAgentService() {
    *alive_ = false;
    // Work on the queue reaches label_ through query(), so the queue is destroyed here, while the
    // other members still exist.
    queue_.reset();
}

std::string LaunchAgentService::unitName() const { return label_ + ".service"; }

std::string LaunchAgentService::unitPath() const {
    return Paths::join(Paths::join(Paths::home(), ".config/systemd/user"), unitName());
}

std::string LaunchAgentService::unitText(const std::string& program) {
    // The quotes keep a path with blanks in one piece. Restart=always also brings the program back
    // after a normal exit, two seconds later, and WantedBy names the target that "enable" links
    // the unit to.
    return "[Unit]\nDescription=Vorn (keep running)\n\n[Service]\nExecStart=\"" + program +
           "\"\nRestart=always\nRestartSec=2\n\n[Install]\nWantedBy=default.target\n";
}

LaunchAgentService::Status LaunchAgentService::query() const {
    // Without a unit file the answer is known, and no child process is started.
    if (!Paths::exists(unitPath())) return Status::notRegistered;
    ProcessResult r = systemctl({"is-enabled", unitName()});
    // Here notFound means that systemctl gave no answer, not that the unit is missing.
    if (!r.launched || r.timedOut) return Status::notFound;
    std::string answer = r.standardOutput;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    // The printed word decides, not the exit status, because is-enabled also exits with an error
    // for a plain "disabled".
    if (answer == "enabled") return Status::enabled;
    return Status::notRegistered;
}

void LaunchAgentService::refresh(std::function<void()> done) {
    // A copy of the shared pointer, so that the flag can still be read once the object is gone.
    auto alive = alive_;
    queue_->async(std::function<Status()>([this] { return query(); }),
                  std::function<void(Status)>([this, alive, done](Status s) {
                      if (!*alive) return;
                      status_ = s;
                      if (done) done();
                  }));
}

void LaunchAgentService::registerService(std::function<void(Result<Status, std::string>)> done) {
    auto alive = alive_;
    // Worked out on the caller's thread and captured by value, so the worker writes the unit as it
    // was at the time of the call.
    std::string path = unitPath(), unit = unitName(), text = unitText(program_);
    queue_->async(std::function<Result<Status, std::string>()>([this, path, unit, text]() -> Result<Status, std::string> {
                      if (!Paths::makeDirectories(Paths::parent(path)))
                          return unexpected("cannot make " + Paths::parent(path));
                      if (!writeFileAtomically(path, text)) return unexpected("cannot write " + path);
                      // systemd must read the new file before the unit is enabled. "enable"
                      // without --now does not start the program at once.
                      ProcessResult reload = systemctl({"daemon-reload"});
                      if (!reload.succeeded()) return unexpected(why(reload, "daemon-reload"));
                      ProcessResult enable = systemctl({"enable", unit});
                      if (!enable.succeeded()) return unexpected(why(enable, "enable"));
                      return query();
                  }),
                  std::function<void(Result<Status, std::string>)>([this, alive, done](Result<Status, std::string> r) {
                      if (!*alive) return;
                      // After a failure the cached status stays at the last one learnt, even if
                      // the unit file has already been written.
                      if (r) status_ = *r;
                      if (done) done(std::move(r));
                  }));
}

void LaunchAgentService::unregisterService(std::function<void(Result<void, std::string>)> done) {
    auto alive = alive_;
    std::string path = unitPath(), unit = unitName();
    queue_->async(std::function<Result<void, std::string>()>([path, unit]() -> Result<void, std::string> {
                      // Disabled while the file still exists, since systemctl reads its [Install]
                      // section; if this fails the file stays and the call can be repeated.
                      ProcessResult disable = systemctl({"disable", unit});
                      if (!disable.succeeded()) return unexpected(why(disable, "disable"));
                      ::unlink(path.c_str());
                      // The result is ignored: the unit is already disabled, so a failed reload
                      // does not turn the answer into an error.
                      systemctl({"daemon-reload"});
                      return {};
                  }),
                  std::function<void(Result<void, std::string>)>([this, alive, done](Result<void, std::string> r) {
                      if (!*alive) return;
                      if (r) status_ = Status::notRegistered;
                      if (done) done(std::move(r));
                  }));
}

}  // namespace vorn
