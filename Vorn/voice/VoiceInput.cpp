#include "Vorn/voice/VoiceInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunningProcess.h"
#include "Platform/files/UserDefaults.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/base/Log.h"
#include "Vorn/voice/MicPermission.h"
#include "Vorn/voice/WakeListener.h"

namespace vorn {

namespace {

struct CachedProbe {
    std::string key;
    std::optional<VoiceInput::Probe> probe;
};

std::optional<CachedProbe>& cached() {
    static std::optional<CachedProbe> value;
    return value;
}

std::string probeKey(const std::string& path) {
    struct stat st {};
    long long seconds = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtim.tv_sec) : 0;
    return path + "|" + std::to_string(seconds);
}

bool executableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

VoiceInput::~VoiceInput() {
    if (!listening_) return;
    // The owner went mid-capture: nothing is reported, but the tool must let go of the microphone and
    // the wake listener must come back.
    onEnd = nullptr;
    if (proc_) proc_->terminate();
    WakeListener::shared().resume();
}

std::string VoiceInput::toolPath() {
    auto configured = UserDefaults::standard().string("voice.gorbBin");
    if (configured && !configured->empty()) return *configured;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/bin/gorb";
}

void VoiceInput::resetProbeCache() { cached().reset(); }

std::optional<VoiceInput::Probe> VoiceInput::probe() {
    const std::string path = toolPath();
    const std::string key = probeKey(path);
    if (cached() && cached()->key == key) return cached()->probe;
    std::optional<Probe> found;
    if (executableFile(path)) {
        ProcessSpec spec;
        spec.argv = {path, "listen", "--help"};
        spec.timeoutSeconds = probeTimeout;
        spec.outputLimit = 64 * 1024;
        ProcessResult result = ChildProcess::runSync(spec);
        if (result.launched && !result.timedOut) {
            auto caps = VoiceStream::capabilities(UnicodeText::sanitized(result.standardOutput));
            found = Probe{path, caps.stream, caps.levels, caps.wake};
        }
    }
    cached() = CachedProbe{key, found};
    return found;
}

std::optional<std::string> VoiceInput::start(const std::string& context) {
    if (listening_) return std::nullopt;
    if (auto refused = MicPermission::gate()) return refused;
    auto tool = probe();
    if (!tool) return std::string("VOICE NEEDS GORB \u2014 ~/.local/bin/gorb NOT FOUND");
    if (!tool->stream) return std::string("VOICE NEEDS GORB 0.5.9 (listen --stream)");

    RunningProcessSpec spec;
    spec.argv = {tool->bin, "listen", "--stream"};
    if (tool->levels) spec.argv.push_back("--levels");
    if (!context.empty()) {
        spec.argv.push_back("--context");
        spec.argv.push_back(context);
    }
    spec.input = RunningProcessSpec::Input::pipe;
    spec.output = RunningProcessSpec::Output::lines;
    spec.outputCap = 1 << 20;
    stream_ = VoiceStream();
    takeFirstUtterance = false;

    WakeListener::shared().pause();
    std::weak_ptr<VoiceInput> weak = weak_from_this();
    auto proc = RunningProcess::start(
        std::move(spec),
        [weak](std::string line) {
            if (auto self = weak.lock()) self->consume(line);
        },
        [weak](RunningProcessEnd end) {
            if (auto self = weak.lock()) self->finish(end.status);
        });
    if (proc->pid() <= 0) {
        WakeListener::shared().resume();
        return std::string("VOICE: COULD NOT START GORB");
    }
    proc_ = std::move(proc);
    inputOpen_ = true;
    listening_ = true;
    Log::info("voice: listening (" + tool->bin + ", levels=" + (tool->levels ? "true" : "false") + ")");
    return std::nullopt;
}

void VoiceInput::stop() {
    if (!listening_ || !inputOpen_ || !proc_) return;
    proc_->closeInput();
    inputOpen_ = false;
}

void VoiceInput::cancel() {
    if (!listening_) return;
    onEnd = nullptr;
    if (proc_) proc_->terminate();
}

void VoiceInput::consume(const std::string& raw) {
    auto event = VoiceStream::parse(UnicodeText::sanitized(raw));
    if (!event) return;
    using C = VoiceStream::Event::Case;
    if (event->kind == C::level) {
        if (onLevel) onLevel(event->level);
    } else if (event->kind == C::warning) {
        Log::info("voice: gorb warns " + event->text);
        if (onWarning) onWarning(event->text);
    } else if (event->kind == C::open && !event->contextDropped.empty()) {
        std::string words;
        for (std::size_t i = 0; i < event->contextDropped.size() && i < 8; ++i) words += (i ? ", " : "") + event->contextDropped[i];
        Log::info("voice: gorb trimmed the context hint \u2014 dropped " + words);
    }
    stream_.feed(*event);
    if (event->kind == C::utterance && !event->text.empty() && takeFirstUtterance) stop();
}

void VoiceInput::finish(int32_t exitCode) {
    if (!listening_) return;
    listening_ = false;
    inputOpen_ = false;
    proc_.reset();
    WakeListener::shared().resume();
    End end;
    const std::string text = stream_.text();
    if (auto trouble = VoiceStream::trouble(stream_.closed, exitCode)) end = {End::Case::trouble, *trouble};
    else if (!text.empty()) end = {End::Case::text, text};
    Log::info("voice: closed (" + stream_.closed.value_or("no close") + ", exit " + std::to_string(exitCode) + ") \u2014 " +
              std::to_string(UnicodeText::characterCount(text)) + " chars");
    if (auto report = onEnd) report(end);
}

}  // namespace vorn
