#pragma once
// Push-to-talk in the agent tile's prompt line: the mic pill beside HAIL dictates a prompt into the
// field and sends it after a short pause unless the user types; a capture belongs to the tile and
// ends with it. Made once with the tile, which owns it; its callbacks hold the tile weakly.
#include <cstdint>
#include <memory>
#include <string>

#include "Vorn/voice/VoiceInput.h"

namespace vorn {

class LinkTile;
class MicPill;
class View;

class PushToTalk {
public:
    enum class Mode { idle, zire, toggle };

    // Adds the mic pill to `card` and makes the capture.
    PushToTalk(LinkTile& tile, View& card);
    ~PushToTalk();
    PushToTalk(const PushToTalk&) = delete;
    PushToTalk& operator=(const PushToTalk&) = delete;

    MicPill& pill() const { return *mic_; }
    VoiceInput& input() const { return *voice_; }
    Mode mode() const { return mode_; }
    bool listening() const { return voice_->listening(); }

    // The pill pressed and released (`held` seconds later): a hold captures until release, a click
    // to the first pause, a second click finishes early.
    void micDown();
    void micUp(double held);
    void voiceEnded(const VoiceInput::End& end);
    // What the capture is told to expect: the tabs' names and the agents' words.
    std::string voiceContext() const;
    // The control socket's preview: lights the pill at `level` for a few seconds.
    void previewVoice(double level);
    // Esc while listening.
    void cancelVoice();
    void cancelAutoSend();
    // The tile closes: a capture in flight lets go of the microphone.
    void close();

private:
    LinkTile& tile_;
    std::shared_ptr<MicPill> mic_;
    std::shared_ptr<VoiceInput> voice_;
    Mode mode_ = Mode::idle;
    uint64_t autoSend_ = 0;  // the pending send of dictated text
};

}  // namespace vorn
