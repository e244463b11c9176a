/*
 * Builds the prompt text and the flash text for push-to-talk from plain strings, and holds the
 * tile's word list.
 */
#include "VornCore/agenttile/VoiceHail.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::VoiceHail {

std::string fieldAfter(std::string_view field, std::string_view words) {
    const std::string_view kept = UnicodeText::trimWhite(field);
    // Without this case the words would start with a blank; otherwise "fix " and "it" give "fix
    // it".
    if (kept.empty()) return std::string(words);
    std::string out(kept);
    out += ' ';
    out += words;
    return out;
}

std::string troubleFlash(std::string_view reason) {
    if (reason == "mic_blocked") return "MIC BLOCKED FOR VORN \u00B7 OPENING SETTINGS";
    return "VOICE FAILED \u00B7 " + UnicodeText::upper(reason);
}

const std::vector<std::string>& vocabulary() {
    // Built once, so the returned reference stays valid between calls.
    static const std::vector<std::string> words = {"Vorn",  "DERODADODE", "ZADUD-ARID", "BRIDGE", "HAIL",  "kesp",
                                                   "gorb",  "quon",       "vell",       "tollo",  "sorlet", "drane"};
    return words;
}

}  // namespace vorn::VoiceHail
