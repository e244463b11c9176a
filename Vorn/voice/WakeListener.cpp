#include "Vorn/voice/WakeListener.h"

#include <signal.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "Platform/core/RunLoop.h"
#include "Platform/core/RunningProcess.h"
#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/UserDefaults.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/voice/VoiceStream.h"
#include "Vorn/base/Log.h"
#include "Vorn/voice/MicPermission.h"
#include "Vorn/voice/VoiceInput.h"

namespace vorn {

namespace {

std::shared_ptr<WakeListener>& instance() {
    static std::shared_ptr<WakeListener> listener;
    return listener;
}

bool wakeOn() { return UserDefaults::standard().boolFor("voice.wake", false); }

std::string isoNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace

WakeListener& WakeListener::shared() {
    auto& listener = instance();
    if (!listener) listener = std::shared_ptr<WakeListener>(new WakeListener());
    return *listener;
}

void WakeListener::resetForTesting() {
    auto& listener = instance();
    if (listener && listener->proc_) listener->proc_->terminate();
    listener.reset();
}

void WakeListener::later(double seconds, void (WakeListener::*step)()) {
    std::weak_ptr<WakeListener> weak = weak_from_this();
    RunLoop::main().after(seconds, [weak, step] {
        if (auto self = weak.lock()) ((*self).*step)();
    });
}

void WakeListener::refresh() {
    observe();
    if (wakeOn() && pauses_ == 0 && !asleep_) start();
    else stop(!wakeOn() ? "switched off" : pauses_ <= 0 ? "screen locked or asleep" : "another listen holds the mic");
}

void WakeListener::observe() {
    if (observing_) return;
    observing_ = true;
    std::weak_ptr<WakeListener> weak = weak_from_this();
    auto& workspace = NSWorkspace::shared().notificationCenter();
    for (const char* name : {"NSWorkspaceWillSleepNotification", NSWorkspaceScreensDidSleepNotification})
        observations_.push_back(workspace.observe(name, [weak, name = std::string(name)](const Notification&) {
            if (auto self = weak.lock()) {
                self->asleep_ = true;
                self->stop(name);
            }
        }));
    for (const char* name : {"NSWorkspaceDidWakeNotification", NSWorkspaceScreensDidWakeNotification})
        observations_.push_back(workspace.observe(name, [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->asleep_ = false;
                self->refresh();
            }
        }));
    auto& distributed = NSDistributedNotificationCenter::defaultCenter();
    observations_.push_back(distributed.observe(kScreenIsLocked, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        self->asleep_ = true;
        if (self->running_ && self->proc_) {
            Log::info("wake: stopping \u2014 screen locked");
            self->stopping_ = true;
            self->proc_->terminate();
        }
    }));
    observations_.push_back(distributed.observe(kScreenIsUnlocked, [weak](const Notification&) {
        if (auto self = weak.lock()) {
            self->asleep_ = false;
            self->refresh();
        }
    }));
}

void WakeListener::start() {
    if (running_) return;
    if (auto refused = MicPermission::gate()) {
        Log::info("wake: " + UnicodeText::lower(*refused));
        return;
    }
    auto tool = VoiceInput::probe();
    if (!tool) return;
    if (!tool->wake) {
        Log::info("wake: this gorb has no --wake (needs 0.5.9 with wake mode)");
        return;
    }
    RunningProcessSpec spec;
    spec.argv = {tool->bin, "listen", "--stream", "--wake", "computer"};
    if (!context.empty()) {
        spec.argv.push_back("--context");
        spec.argv.push_back(context);
    }
    // The input stays open for the tool's whole life, so it never reads an end of input.
    spec.input = RunningProcessSpec::Input::pipe;
    spec.output = RunningProcessSpec::Output::lines;
    spec.outputCap = 1 << 20;
    std::weak_ptr<WakeListener> weak = weak_from_this();
    auto proc = RunningProcess::start(
        std::move(spec),
        [weak](std::string line) {
            if (auto self = weak.lock()) self->consume(line);
        },
        [weak](RunningProcessEnd end) {
            if (auto listener = weak.lock()) listener->ended(end.status);
        });
    if (proc->pid() <= 0) {
        Log::warn("wake: could not start gorb");
        return;
    }
    proc_ = std::move(proc);
    running_ = true;
    Log::info("wake: listening for \u201ccomputer\u201d (" + tool->bin + ")");
}

void WakeListener::stop(const std::string& reason) {
    if (!running_ || !proc_) return;
    Log::info("wake: stopping \u2014 " + reason);
    stopping_ = true;
    proc_->terminate();
}

void WakeListener::consume(const std::string& raw) {
    const std::string line = UnicodeText::sanitized(raw);
    auto event = VoiceStream::parse(line);
    if (!event) return;
    using C = VoiceStream::Event::Case;
    switch (event->kind) {
        case C::utterance:
            log(line);
            retry_ = 2;
            if (!event->text.empty() && onCommand) onCommand(event->text);
            break;
        case C::wake:
            log(line);
            if (onWake) onWake();
            break;
        case C::wakeRejected: log(line); break;
        case C::wakeTimeout:
            log(line);
            if (onTimeout) onTimeout();
            break;
        default: break;
    }
}

void WakeListener::ended(int32_t status) {
    running_ = false;
    proc_.reset();
    if (!stopping_) {
        Log::warn("wake: gorb exited " + std::to_string(status) + " and Vorn did NOT ask it to stop");
        if (wakeOn() && pauses_ < 1 && !asleep_) {
            double delay;
            if (status == 75) {
                Log::info("wake: mic busy (another capture) \u2014 retrying in 2 s");
                delay = 2;
            } else {
                Log::warn("wake: gorb exited " + std::to_string(status) + " \u2014 retrying in " +
                          std::to_string(static_cast<long long>(retry_)) + " s");
                delay = retry_;
                retry_ = std::min(retry_ * 2, 60.0);
            }
            later(delay, &WakeListener::refresh);
            return;
        }
    }
    stopping_ = false;
    retry_ = 2;
    // A stop asked for while the wake word was switched back on (or the screen unlocked) leaves the
    // listener off unless it looks again now that the old tool is gone.
    if (wakeOn() && pauses_ == 0 && !asleep_) refresh();
}

void WakeListener::pause() {
    ++pauses_;
    stop("another listen needs the mic");
    if (!proc_) return;
    // The exit is reported through the run loop later; what matters now is that the process is gone
    // and the microphone free.
    const pid_t pid = proc_->pid();
    for (int i = 0; i < 50 && pid > 0 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void WakeListener::resume() {
    pauses_ = std::max(pauses_ - 1, 0);
    later(0.5, &WakeListener::refresh);
}

void WakeListener::log(const std::string& line) {
    Log::appendSidecar("wake.jsonl", "{\"at\":\"" + isoNow() + "\",\"gorb\":" + line + "}\n");
}

}  // namespace vorn
