#pragma once
// Push-to-talk: captures one spoken question with the voice tool in streaming listen mode, reports
// the live level and the tool's warnings, and at the end the words heard, a trouble word, or nothing.
// Closing the tool's input ends a capture gently (the last utterance still arrives); the end is
// reported only after both the tool's exit and the end of its output. The wake listener steps aside
// while a capture runs. Also finds the voice tool and what it can do (`probe`). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/voice/VoiceStream.h"

namespace vorn {

class RunningProcess;
struct RunningProcessEnd;

class VoiceInput : public std::enable_shared_from_this<VoiceInput> {
public:
    struct End {
        enum class Case { text, trouble, empty };
        Case kind = Case::empty;
        std::string text;  // text: the utterances; trouble: "mic_blocked" or "failed(<status>)"
        bool operator==(const End&) const = default;
    };
    struct Probe {
        std::string bin;
        bool stream = false, levels = false, wake = false;
    };

    static std::shared_ptr<VoiceInput> make() { return std::shared_ptr<VoiceInput>(new VoiceInput()); }
    // Cancels a capture still running, so the tool lets go of the microphone and the wake listener
    // comes back.
    ~VoiceInput();

    // None on success, else the text to show. Does nothing while listening.
    std::optional<std::string> start(const std::string& context);
    void stop();
    // Aborts: the end is dropped, the tool terminated.
    void cancel();
    bool listening() const { return listening_; }

    bool takeFirstUtterance = false;
    std::function<void(double)> onLevel;
    std::function<void(const std::string&)> onWarning;
    std::function<void(const End&)> onEnd;

    // The voice tool ("voice.gorbBin", else ~/.local/bin/gorb) and its capabilities, learnt once per
    // tool file version; none when missing, not executable or not answering its help in time.
    static std::optional<Probe> probe();
    // The tool's path as the probe finds it.
    static std::string toolPath();
    static inline double probeTimeout = 3.0;
    // Forget the cached probe (tests).
    static void resetProbeCache();

private:
    VoiceInput() = default;
    void consume(const std::string& line);
    void finish(int32_t exitCode);

    std::shared_ptr<RunningProcess> proc_;
    VoiceStream stream_;
    bool listening_ = false;
    bool inputOpen_ = false;
};

}  // namespace vorn
