// Push-to-talk in the prompt line. Holding the mic pill captures until release; a click captures to
// the first pause (a second click finishes early); Esc cancels. The words land in HAIL and are sent
// after a short pause unless the user edits them or switches tabs. The voice preview of the control
// socket lights the pill for a few seconds.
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

void LinkTile::micDown() {
    if (voice->listening()) {
        // In hold mode the release decides; a press while held is the same press.
        if (micMode != MicMode::toggle) return;
        voice->stop();
        micMode = MicMode::idle;
        mic->setState(MicPill::State::transcribing);
        return;
    }
    auto* tab = currentTab();
    if (!tab || TabRules::readOnly(facts(*tab))) return flash("NOTHING TO HAIL HERE");
    std::weak_ptr<LinkTile> weak = weak_from_this();
    voice->onEnd = [weak](const VoiceInput::End& end) {
        if (auto t = weak.lock()) t->voiceEnded(end);
    };
    if (auto refused = voice->start(voiceContext())) return flash(*refused);
    micMode = MicMode::zire;
    mic->setState(MicPill::State::listening);
    // Not a flash: the hint stays while the capture runs.
    if (flashReset) RunLoop::main().cancel(flashReset);
    flashReset = 0;
    setPlaceholder("LISTENING\u2026 RELEASE TO SEND \u00B7 ESC CANCELS");
}

void LinkTile::micUp(double held) {
    if (!voice->listening() || micMode != MicMode::zire) return;
    if (VoiceHail::isClick(held)) {
        micMode = MicMode::toggle;
        voice->takeFirstUtterance = true;
        setPlaceholder("LISTENING\u2026 A PAUSE SENDS IT \u00B7 CLICK TO FINISH EARLY \u00B7 ESC CANCELS");
        return;
    }
    voice->stop();
    micMode = MicMode::idle;
    mic->setState(MicPill::State::transcribing);
}

void LinkTile::voiceEnded(const VoiceInput::End& end) {
    micMode = MicMode::idle;
    mic->setState(MicPill::State::rest);
    restPlaceholder();
    switch (end.kind) {
        case VoiceInput::End::Case::text: {
            const std::string text = VoiceHail::fieldAfter(hailText(), end.text);
            setHailText(text);
            window->makeFirstResponder(hailField.get());
            if (!UserDefaults::standard().boolFor("voice.autoSend", true)) return flash("PRESS RETURN TO SEND");
            cancelAutoSend();
            std::weak_ptr<LinkTile> weak = weak_from_this();
            autoSend = RunLoop::main().after(VoiceHail::kAutoSendSeconds, [weak, text] {
                auto t = weak.lock();
                if (!t) return;
                t->autoSend = 0;
                if (t->hailText() == text) t->submitHail();
            });
            flash("SENDING IN 1.5 S \u00B7 TYPE TO EDIT");
            return;
        }
        case VoiceInput::End::Case::trouble:
            flash(VoiceHail::troubleFlash(end.text));
            if (end.text == "mic_blocked") URLOpener::open(MicPermission::kPrivacyPane);
            return;
        case VoiceInput::End::Case::empty: flash("HEARD NOTHING"); return;
    }
}

std::string LinkTile::voiceContext() const {
    return VoiceStream::contextLine(tabNames(), VoiceHail::vocabulary(), 600);
}

void LinkTile::previewVoice(double level) {
    mic->setState(MicPill::State::listening);
    mic->setLevel(level);
    VoiceLevel::set(level, VoiceLevel::Source::mic);
    std::weak_ptr<LinkTile> weak = weak_from_this();
    RunLoop::main().after(3.0, [weak] {
        auto t = weak.lock();
        if (!t || t->micMode != MicMode::idle) return;
        t->mic->setState(MicPill::State::rest);
        VoiceLevel::set(0, VoiceLevel::Source::mic);
    });
}

void LinkTile::cancelVoice() {
    voice->cancel();
    micMode = MicMode::idle;
    mic->setState(MicPill::State::rest);
    flash("VOICE CANCELLED");
}

void LinkTile::cancelAutoSend() {
    if (autoSend) RunLoop::main().cancel(autoSend);
    autoSend = 0;
}

}  // namespace vorn
