#pragma once
// Speaking a sentence (NSSpeechSynthesizer) with espeak-ng: the speaker is started and not waited for.
// Every sentence is recorded, so tests and the desk driver can see what was said; VORN_SPEECH_WAV
// names a WAV file to write instead of playing (tests). Main thread.
#include <string>
#include <vector>

namespace vorn::SpeechSynthesizer {

// False when no speaker could be started (the sentence is still recorded).
bool speak(const std::string& sentence);
std::vector<std::string> spoken();
void reset();

}  // namespace vorn::SpeechSynthesizer
