#pragma once
// Speaking: espeak-ng makes the sound of the text, the sound server plays it; the call returns when
// the sound has been played. The refusal says why nothing could be spoken.
#include <cstdint>
#include <string>
#include <vector>

namespace gorb::Speech {

// The sound of the text (mono 16-bit samples) and its rate; empty when espeak-ng has no voice.
struct Sound {
    std::vector<int16_t> samples;
    int rate = 0;
};
Sound synthesize(const std::string& text);

// Plays the text on the sound server's default sink; the empty text when it was played.
std::string say(const std::string& text);

}  // namespace gorb::Speech
