/*
 * Turns text into 16-bit mono samples with espeak-ng and plays them through PulseAudio's simple
 * interface. say() calls synthesize(), which gathers the samples through the collect() callback; a
 * rate of 0 tells say() that the engine did not start.
 */
#include "gorb/Speech.h"

#include <espeak-ng/speak_lib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace gorb::Speech {

namespace {

// Sound arrives in pieces, each appended to the Sound that espeak_Synth() was given as user data.
// Returning 0 lets the synthesis go on.
int collect(short* wav, int count, espeak_EVENT* events) {
    auto* sound = static_cast<Sound*>(events->user_data);
    if (wav && count > 0) sound->samples.insert(sound->samples.end(), wav, wav + count);
    return 0;
}

}  // namespace

Sound synthesize(const std::string& text) {
    Sound sound;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0) return sound;
    if (espeak_SetVoiceByName("en-us") != EE_OK) espeak_SetVoiceByName("en");
    espeak_SetSynthCallback(collect);
    sound.rate = rate;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &sound);
    espeak_Synchronize();
    espeak_Terminate();
    return sound;
}

std::string say(const std::string& text) {
    Sound sound = synthesize(text);
    if (sound.rate <= 0) return "espeak-ng has no voice data (install espeak-ng-data)";
    if (sound.samples.empty()) return {};
    pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(sound.rate), 1};
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "gorb", PA_STREAM_PLAYBACK, nullptr, "say", &spec, nullptr, nullptr, &code);
    if (!stream) return std::string("no sound server: ") + pa_strerror(code);
    std::string error;
    // The length is in bytes, so 100 samples are 200. Writing only queues the sound; without the
    // drain, freeing the stream could cut off its end.
    if (pa_simple_write(stream, sound.samples.data(), sound.samples.size() * sizeof(int16_t), &code) < 0 ||
        pa_simple_drain(stream, &code) < 0)
        error = std::string("playing failed: ") + pa_strerror(code);
    pa_simple_free(stream);
    return error;
}

}  // namespace gorb::Speech
