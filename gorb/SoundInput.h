#pragma once
// Where the tool's sound comes from: the sound server's default source (PulseAudio, or PipeWire's
// PulseAudio service), or a WAV file. Both give 16 kHz mono 16-bit samples, the recogniser's rate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gorb {

constexpr int kSampleRate = 16000;

class SoundInput {
public:
    virtual ~SoundInput() = default;
    // Fills `samples` with up to `count` samples; false at the end of the sound (a file's end, or a
    // capture that broke off). Live sound gives what has come within a tenth of a second, which may
    // be nothing, so that the caller still looks at its input and its signals while a source is
    // quiet.
    virtual bool read(std::vector<int16_t>& samples, size_t count) = 0;
    // Whether read() waits for the sound as it is made (the server) or not (a file).
    virtual bool live() const = 0;

    // The server's default source; none with `error` set when the server refuses.
    static std::unique_ptr<SoundInput> capture(std::string& error);
    // A RIFF WAV file of 16-bit PCM (any rate, any channels: mixed down and resampled).
    static std::unique_ptr<SoundInput> file(const std::string& path, std::string& error);
};

// The samples of a WAV file's bytes as 16 kHz mono; the refusal says why the bytes are not one.
struct Wav {
    std::vector<int16_t> samples;
    std::string error;
};
Wav decodeWav(const std::string& bytes);

}  // namespace gorb
