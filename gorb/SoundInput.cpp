#include "gorb/SoundInput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gorb {

namespace {

// The server's samples are taken by a thread of their own as they come, so that a recogniser slower
// than speech (a loaded machine) never lets the server's buffer overflow and drop words: it catches up
// from the queue instead.
class PulseCapture : public SoundInput {
public:
    explicit PulseCapture(pa_simple* stream) : shared_(std::make_shared<Shared>()) {
        std::thread([stream, shared = shared_] {
            std::vector<int16_t> chunk(kSampleRate / 20);
            while (!shared->leaving) {
                int error = 0;
                const bool ok = pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(int16_t), &error) >= 0;
                std::lock_guard guard(shared->lock);
                if (!ok) {
                    shared->ended = true;
                } else {
                    shared->samples.insert(shared->samples.end(), chunk.begin(), chunk.end());
                }
                shared->ready.notify_all();
                if (!ok) break;
            }
            // The stream is freed by whoever leaves last; a read blocked on a stalled source when the
            // program ends is left to the end of the process.
            pa_simple_free(stream);
        }).detach();
    }
    ~PulseCapture() override { shared_->leaving = true; }
    bool read(std::vector<int16_t>& samples, size_t count) override {
        std::unique_lock guard(shared_->lock);
        shared_->ready.wait_for(guard, std::chrono::milliseconds(100),
                                [&] { return shared_->samples.size() >= count || shared_->ended; });
        const size_t n = std::min(count, shared_->samples.size());
        samples.assign(shared_->samples.begin(), shared_->samples.begin() + static_cast<long>(n));
        shared_->samples.erase(shared_->samples.begin(), shared_->samples.begin() + static_cast<long>(n));
        return n > 0 || !shared_->ended;
    }
    bool live() const override { return true; }

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<int16_t> samples;
        bool ended = false;
        std::atomic<bool> leaving{false};
    };
    std::shared_ptr<Shared> shared_;
};

class FileInput : public SoundInput {
public:
    explicit FileInput(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
    bool read(std::vector<int16_t>& samples, size_t count) override {
        if (at_ >= samples_.size()) return false;
        const size_t n = std::min(count, samples_.size() - at_);
        samples.assign(samples_.begin() + static_cast<long>(at_), samples_.begin() + static_cast<long>(at_ + n));
        at_ += n;
        return true;
    }
    bool live() const override { return false; }

private:
    std::vector<int16_t> samples_;
    size_t at_ = 0;
};

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

}  // namespace

std::unique_ptr<SoundInput> SoundInput::capture(std::string& error) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
    // Fragments of 100 ms keep the latency of level events and of the end of input short.
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = kSampleRate / 10 * sizeof(int16_t);
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "gorb", PA_STREAM_RECORD, nullptr, "listen", &spec, nullptr, &attr, &code);
    if (!stream) {
        error = pa_strerror(code);
        return nullptr;
    }
    return std::make_unique<PulseCapture>(stream);
}

std::unique_ptr<SoundInput> SoundInput::file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav = decodeWav(bytes);
    if (!wav.error.empty()) {
        error = path + ": " + wav.error;
        return nullptr;
    }
    return std::make_unique<FileInput>(std::move(wav.samples));
}

Wav decodeWav(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {{}, "not a WAV file"};
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t at = 12;
    std::string_view data;
    bool haveFormat = false, haveData = false;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        uint32_t size = le32(b, at + 4);
        const size_t body = at + 8;
        // A data chunk whose size was never filled in (a stream) runs to the end of the file.
        if (size > b.size() - body) size = static_cast<uint32_t>(b.size() - body);
        if (id == "fmt " && size >= 16) {
            format = le16(b, body);
            channels = le16(b, body + 2);
            rate = le32(b, body + 4);
            bits = le16(b, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            data = std::string_view(b).substr(body, size);
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return {{}, "no format or no data"};
    const bool extensible = format == 0xFFFE;
    if ((format != 1 && !extensible) || bits != 16 || channels == 0 || rate < 1000 || rate > 384000)
        return {{}, "not 16-bit PCM"};
    const size_t frames = data.size() / (size_t(channels) * 2);
    std::vector<int16_t> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        long sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            const size_t i = (f * channels + c) * 2;
            sum += int16_t(uint16_t(uint8_t(data[i]) | uint8_t(data[i + 1]) << 8));
        }
        mono[f] = int16_t(sum / channels);
    }
    if (rate == kSampleRate) return {std::move(mono), {}};
    // Band-limited resampling (a Hann-windowed sinc): dropping the band above 8 kHz before taking
    // fewer samples keeps its sound from folding into the speech band, where the recogniser hears it.
    const double step = double(rate) / kSampleRate;
    const double cutoff = std::min(1.0, double(kSampleRate) / rate) * 0.95;
    const double reach = 12.0 / cutoff;  // input samples either side
    const double pi = 3.14159265358979323846;
    const size_t out = mono.empty() ? 0 : size_t(double(mono.size() - 1) / step) + 1;
    std::vector<int16_t> resampled(out);
    for (size_t i = 0; i < out; ++i) {
        const double centre = double(i) * step;
        const long first = std::max(0L, long(std::ceil(centre - reach)));
        const long last = std::min(long(mono.size()) - 1, long(std::floor(centre + reach)));
        double sum = 0;
        for (long j = first; j <= last; ++j) {
            const double x = double(j) - centre;
            const double arg = pi * cutoff * x;
            const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
            const double window = 0.5 + 0.5 * std::cos(pi * x / reach);
            sum += mono[size_t(j)] * cutoff * sinc * window;
        }
        resampled[i] = int16_t(std::clamp(sum, -32768.0, 32767.0));
    }
    return {std::move(resampled), {}};
}

}  // namespace gorb
