// Reading WAV files for `listen --input`: any 16-bit PCM layout becomes 16 kHz mono, and files that
// are not that are refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gorb/SoundInput.h"

namespace gorb {
namespace {

void put16(std::string& out, uint16_t v) { out.append({char(v & 0xff), char(v >> 8)}); }
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// A WAV file of a sine tone: `seconds` long at `rate` with `channels` (every channel the same).
std::string wav(uint32_t rate, uint16_t channels, double seconds, double hz, uint16_t format = 1, uint16_t bits = 16,
                bool extraChunk = false) {
    std::string data;
    const auto frames = size_t(rate * seconds);
    for (size_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
            put16(data, uint16_t(int16_t(10000 * std::sin(2 * M_PI * hz * double(f) / rate))));
    std::string body = "WAVEfmt ";
    put32(body, 16);
    put16(body, format);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * channels * bits / 8);
    put16(body, uint16_t(channels * bits / 8));
    put16(body, bits);
    if (extraChunk) {
        body += "LIST";
        put32(body, 3);
        body += "abc";
        body.push_back(0);  // odd chunks are padded to an even length
    }
    body += "data";
    put32(body, uint32_t(data.size()));
    body += data;
    std::string file = "RIFF";
    put32(file, uint32_t(body.size()));
    return file + body;
}

// The tone's frequency from its zero crossings.
double frequency(const std::vector<int16_t>& s) {
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / 2.0 / (double(s.size()) / kSampleRate);
}

TEST(GorbWav, LayoutsBecomeSixteenKilohertzMono) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint16_t format;
        bool extraChunk;
    };
    const Case cases[] = {{16000, 1, 1, false}, {22050, 1, 1, true}, {44100, 2, 1, false}, {48000, 2, 0xFFFE, false}};
    for (const auto& c : cases) {
        Wav w = decodeWav(wav(c.rate, c.channels, 0.5, 440, c.format, 16, c.extraChunk));
        ASSERT_EQ(w.error, "") << c.rate;
        EXPECT_NEAR(double(w.samples.size()), 8000, 2) << c.rate;
        EXPECT_NEAR(frequency(w.samples), 440, 8) << c.rate;
    }
    // A tone above what 16 kHz holds is taken away, not folded down into the speech band.
    Wav high = decodeWav(wav(44100, 1, 0.5, 12000));
    ASSERT_EQ(high.error, "");
    double peak = 0;
    for (size_t i = 100; i + 100 < high.samples.size(); ++i) peak = std::max(peak, std::abs(double(high.samples[i])));
    EXPECT_LT(peak, 1000);
}

TEST(GorbWav, Refusals) {
    std::string truncated = wav(16000, 1, 0.1, 440);
    std::string noData = truncated.substr(0, 36);
    std::string floats = wav(16000, 1, 0.1, 440, 3, 32);
    std::string eightBit = wav(16000, 1, 0.1, 440, 1, 8);
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {{"", "not a WAV file"},          {"RIFF\0\0\0\0AVI LIST", "not a WAV file"},
                          {noData, "no format or no data"}, {floats, "not 16-bit PCM"},
                          {eightBit, "not 16-bit PCM"}};
    for (const auto& c : cases) EXPECT_EQ(decodeWav(c.bytes).error, c.error);
    // A data chunk that claims more than the file holds is read to the file's end.
    std::string cut = truncated.substr(0, truncated.size() - 1000);
    Wav w = decodeWav(cut);
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.samples.size(), (truncated.size() - 44 - 1000) / 2);
}

}  // namespace
}  // namespace gorb
