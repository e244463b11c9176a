// Push-to-talk in the prompt line. Holding the mic pill captures until release; a click captures to
// the first pause (a second click finishes early); Esc cancels. The words land in HAIL and are sent
// after a short pause unless the user edits them or switches tabs. The voice preview of the control
// socket lights the pill for a few seconds.
#include "Vorn/agenttile/PushToTalk.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/theme/VoiceLevel.h"
#include "Vorn/voice/MicPermission.h"
#include "Vorn/voice/MicPill.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/agenttile/VoiceHail.h"
#include "VornCore/voice/VoiceStream.h"

namespace vorn {

// The callbacks reach this object through the tile's talk() and a weak pointer, so none runs on a
// tile that has gone. The tile must already be owned by a shared_ptr here: inside its own
// constructor weak_from_this() would be empty and the callbacks would do nothing.
PushToTalk::PushToTalk(LinkTile& tile, View& card) : tile_(tile) {
    std::weak_ptr<LinkTile> weak = tile.weak_from_this();
    mic_ = std::make_shared<MicPill>();
    card.addSubview(mic_);
    mic_->onDown = [weak] {
        if (auto t = weak.lock()) t->talk().micDown();
    };
    mic_->onUp = [weak](double held) {
        if (auto t = weak.lock()) t->talk().micUp(held);
    };
    voice_ = VoiceInput::make();
    voice_->onLevel = [weak](double level) {
        auto t = weak.lock();
        if (!t) return;
        t->talk().pill().setLevel(level);
        VoiceLevel::set(level, VoiceLevel::Source::mic);
    };
    voice_->onWarning = [weak](const std::string& word) {
        auto t = weak.lock();
        // Only this warning is shown, as a placeholder and not a flash, because the capture goes
        // on.
        if (t && word == "digital_silence")
            t->setPlaceholder("THE MIC HEARS ONLY SILENCE \u00B7 CHECK THE INPUT DEVICE \u00B7 STILL LISTENING");
    };
}

// A pending timer is dropped here; ending a running capture is close()'s part.
PushToTalk::~PushToTalk() {
    if (autoSend_) RunLoop::main().cancel(autoSend_);
}

void PushToTalk::close() {
    cancelAutoSend();
    if (voice_ && voice_->listening()) voice_->cancel();
    mode_ = Mode::idle;
}

// A press does one of three things: ends a capture in toggle mode, is ignored while held, or
// starts a new capture if the tab accepts input.
void PushToTalk::micDown() {
    if (voice_->listening()) {
        // In hold mode the release decides; a press while held is the same press.
        if (mode_ != Mode::toggle) return;
        // The mode is idle from here on, though the words are still to come; the pill shows
        // transcribing until voiceEnded puts it to rest.
        voice_->stop();
        mode_ = Mode::idle;
        mic_->setState(MicPill::State::transcribing);
        return;
    }
    auto* tab = tile_.currentTab();
    if (!tab || TabRules::readOnly(tile_.facts(*tab))) return tile_.flash("NOTHING TO HAIL HERE");
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // Set before start() so that the end of the capture finds its handler in place.
    voice_->onEnd = [weak](const VoiceInput::End& end) {
        if (auto t = weak.lock()) t->talk().voiceEnded(end);
    };
    // A refusal comes back as the text to flash, and the mode and pill stay as they were.
    if (auto refused = voice_->start(voiceContext())) return tile_.flash(*refused);
    mode_ = Mode::zire;
    mic_->setState(MicPill::State::listening);
    // Not a flash: the hint stays while the capture runs.
    if (tile_.flashReset) RunLoop::main().cancel(tile_.flashReset);
    // Zero stands for no pending reset, so the cancelled id isn't used again.
    tile_.flashReset = 0;
    tile_.setPlaceholder("LISTENING\u2026 RELEASE TO SEND \u00B7 ESC CANCELS");
}

void PushToTalk::micUp(double held) {
    // The release that belongs to a finishing second click ends here, because micDown has already
    // set the mode to idle; so does the release after a refused start.
    if (!voice_->listening() || mode_ != Mode::zire) return;
    // A short press turns the running capture into toggle mode instead of stopping it, and the
    // first utterance then ends it.
    if (VoiceHail::isClick(held)) {
        mode_ = Mode::toggle;
        voice_->takeFirstUtterance = true;
        tile_.setPlaceholder("LISTENING\u2026 A PAUSE SENDS IT \u00B7 CLICK TO FINISH EARLY \u00B7 ESC CANCELS");
        return;
    }
    voice_->stop();
    mode_ = Mode::idle;
    mic_->setState(MicPill::State::transcribing);
}

// Every ending passes through here, so mode, pill and placeholder are reset before the kinds part
// ways.
void PushToTalk::voiceEnded(const VoiceInput::End& end) {
    mode_ = Mode::idle;
    mic_->setState(MicPill::State::rest);
    tile_.restPlaceholder();
    switch (end.kind) {
        case VoiceInput::End::Case::text: {
            // The new text is built from what the field already holds and the words heard.
            const std::string text = VoiceHail::fieldAfter(tile_.hailText(), end.text);
            tile_.setHailText(text);
            tile_.window->makeFirstResponder(tile_.hailField.get());
            // Sending by itself is on unless the setting turns it off.
            if (!UserDefaults::standard().boolFor("voice.autoSend", true)) return tile_.flash("PRESS RETURN TO SEND");
            // An earlier pending send must go first; overwriting its id would leave a timer that
            // can no longer be cancelled.
            cancelAutoSend();
            std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
            autoSend_ = RunLoop::main().after(VoiceHail::kAutoSendSeconds, [weak, text] {
                auto t = weak.lock();
                if (!t) return;
                // The timer has fired, so its id is cleared before anything can try to cancel it.
                t->talk().autoSend_ = 0;
                // An edit is noticed by comparing text: the prompt goes out only if the field
                // still holds exactly what was put there.
                if (t->hailText() == text) t->submitHail();
            });
            tile_.flash("SENDING IN 1.5 S \u00B7 TYPE TO EDIT");
            return;
        }
        case VoiceInput::End::Case::trouble:
            tile_.flash(VoiceHail::troubleFlash(end.text));
            if (end.text == "mic_blocked") URLOpener::open(MicPermission::kPrivacyPane);
            return;
        case VoiceInput::End::Case::empty: tile_.flash("HEARD NOTHING"); return;
    }
}

std::string PushToTalk::voiceContext() const {
    return VoiceStream::contextLine(tile_.tabNames(), VoiceHail::vocabulary(), 600);
}

void PushToTalk::previewVoice(double level) {
    mic_->setState(MicPill::State::listening);
    mic_->setLevel(level);
    VoiceLevel::set(level, VoiceLevel::Source::mic);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // The pill is reset only in idle mode, so a real capture begun within the three seconds keeps
    // its light.
    RunLoop::main().after(3.0, [weak] {
        auto t = weak.lock();
        if (!t || t->talk().mode() != Mode::idle) return;
        t->talk().pill().setState(MicPill::State::rest);
        VoiceLevel::set(0, VoiceLevel::Source::mic);
    });
}

void PushToTalk::cancelVoice() {
    voice_->cancel();
    mode_ = Mode::idle;
    mic_->setState(MicPill::State::rest);
    tile_.flash("VOICE CANCELLED");
}

// Calling this with nothing pending does nothing, so callers needn't check first.
void PushToTalk::cancelAutoSend() {
    if (autoSend_) RunLoop::main().cancel(autoSend_);
    autoSend_ = 0;
}

}  // namespace vorn
