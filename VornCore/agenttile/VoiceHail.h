#pragma once
// What push-to-talk in the agent tile decides without the microphone: whether a release was a click,
// the prompt field after dictation, the flash for a capture's trouble, and the words the voice tool
// is told to expect.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::VoiceHail {

// A release sooner than this after the press is a click: the capture then runs to the first pause.
inline constexpr double kClickSeconds = 0.35;
// Dictated text is sent this long after it lands unless the user edits it.
inline constexpr double kAutoSendSeconds = 1.5;

inline bool isClick(double held) { return held < kClickSeconds; }

// The field after dictation: the words alone when the field holds only white space, else the field's
// text (trimmed of white space and line breaks), one blank and the words.
std::string fieldAfter(std::string_view field, std::string_view words);

// "MIC BLOCKED FOR VORN · OPENING SETTINGS" for a blocked microphone, else "VOICE FAILED · " and the
// reason in upper case.
std::string troubleFlash(std::string_view reason);

// The tile's own words, given to the voice tool after the tab names.
const std::vector<std::string>& vocabulary();

}  // namespace vorn::VoiceHail
