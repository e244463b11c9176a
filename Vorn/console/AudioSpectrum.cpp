#include "Vorn/console/AudioSpectrum.h"

#include <cstring>
#include <mutex>

#include "Platform/core/SerialQueue.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/ScreenCaptureAccess.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/SpectrumAnalyser.h"

namespace vorn {

namespace {
constexpr char kQueue[] = "vorn.audio.spectrum";
constexpr char kNoDisplay[] = "no display to attach the audio stream to";
// The capture framework's words when the grant is missing.
constexpr char kDeclined[] = "The user declined TCCs for application, window, display capture";
constexpr double kHearingWindow = 1.0;
}  // namespace

// What the capture callback reaches: the analyser (queue only) and the way back to the owner.
struct AudioSpectrum::Capture {
    uint64_t generation = 0;
    std::weak_ptr<AudioSpectrum> owner;
    RunLoop::Poster poster;
    std::weak_ptr<SerialQueue> queue;
    SpectrumAnalyser analyser{bandCount};

    // Capture thread: channel 0 of the interleaved frames goes to the queue for analysis.
    static void deliver(const std::shared_ptr<Capture>& self, const AudioBufferList& buffers) {
        if (buffers.count == 0 || !buffers.buffers || !buffers.buffers[0].data) return;
        const AudioBuffer& b = buffers.buffers[0];
        size_t channels = b.numberChannels ? b.numberChannels : 1;
        size_t frames = b.dataByteSize / sizeof(float) / channels;
        if (frames == 0) return;
        std::vector<float> mono(frames);
        const auto* bytes = static_cast<const unsigned char*>(b.data);
        for (size_t i = 0; i < frames; ++i) std::memcpy(&mono[i], bytes + i * channels * sizeof(float), sizeof(float));
        auto queue = self->queue.lock();
        if (!queue) return;
        queue->async([self, mono = std::move(mono)] {
            auto result = self->analyser.bands(mono.data(), mono.size());
            if (!result) return;
            self->poster.post([owner = self->owner, gen = self->generation, r = std::move(*result)]() mutable {
                if (auto spectrum = owner.lock()) spectrum->publish(gen, std::move(r.bands), r.loud);
            });
        });
    }
};

struct AudioSpectrum::Stream {
    AudioObjectID tap = 0, aggregate = 0;
    std::optional<AudioDeviceIOProcID> proc;
    std::shared_ptr<Capture> capture;
};

AudioSpectrum& AudioSpectrum::shared() {
    // Never destroyed: the capture thread must not outlive an instance that static destruction took.
    static auto* instance = new std::shared_ptr<AudioSpectrum>(make(AudioSystem::shared(), RunLoop::main()));
    return **instance;
}

std::shared_ptr<AudioSpectrum> AudioSpectrum::make(std::shared_ptr<AudioSystem> audio, RunLoop& loop) {
    std::shared_ptr<AudioSpectrum> s(new AudioSpectrum(std::move(audio), loop));
    s->observePlain();
    return s;
}

AudioSpectrum::AudioSpectrum(std::shared_ptr<AudioSystem> audio, RunLoop& loop)
    : audio_(std::move(audio)), loop_(loop), queue_(std::make_shared<SerialQueue>(kQueue, loop)), bands_(bandCount, 0.0f) {
    hasDisplay = [] { return !NSScreen::screens().empty(); };
    captureGranted = [] { return ScreenCaptureAccess::preflight(); };
}

AudioSpectrum::~AudioSpectrum() {
    if (stream_) {
        auto stream = std::move(stream_);
        // Synchronously: the backend must not call into a capture after this.
        if (stream->proc) {
            audio_->stopDevice(stream->aggregate, *stream->proc);
            audio_->destroyIOProc(stream->aggregate, *stream->proc);
        }
        if (stream->aggregate) audio_->destroyAggregateDevice(stream->aggregate);
        if (stream->tap) audio_->destroyProcessTap(stream->tap);
    }
    queue_.reset();  // joins the queue after its last job
}

void AudioSpectrum::observePlain() {
    std::weak_ptr<AudioSpectrum> weak = weak_from_this();
    plain_ = NotificationCenter::defaultCenter().observe(Theme::plainDidChange, [weak](const Notification&) {
        if (auto self = weak.lock()) self->apply(self->wanted_);
    });
}

bool AudioSpectrum::hearing() const { return lastHeard_ && loop_.now() - *lastHeard_ < kHearingWindow; }

void AudioSpectrum::waitIdle() { queue_->waitIdle(); }

void AudioSpectrum::apply(bool on) {
    wanted_ = on;
    if (!on || Theme::plain) return stop();
    if (stream_ || starting_) return;  // a start in flight answers this request too
    state_ = "starting";
    starting_ = true;
    uint64_t gen = ++generation_;
    bool granted = captureGranted ? captureGranted() : true;
    bool display = hasDisplay ? hasDisplay() : true;

    auto capture = std::make_shared<Capture>();
    capture->generation = gen;
    capture->owner = weak_from_this();
    capture->poster = loop_.poster();
    capture->queue = queue_;
    std::weak_ptr<AudioSpectrum> weak = weak_from_this();
    auto audio = audio_;
    // The capture steps can wait on the sound server: they run on the queue and answer on the main loop.
    queue_->async([weak, audio, capture, gen, granted, display, poster = loop_.poster()] {
        auto stream = std::make_shared<Stream>();
        stream->capture = capture;
        std::optional<std::string> refusal;
        bool noDisplay = false;
        bool noServer = false;  // the sound server did not answer the first question
        // First the grant, then the default output and its monitor.
        AudioObjectID device = 0;
        std::string uid;
        if (!granted) refusal = kDeclined;
        else if (OSStatus s = audio->defaultOutputDevice(device)) {
            refusal = audio->errorText(s);
            noServer = true;
        }
        else if (OSStatus s = audio->deviceUID(device, uid)) refusal = audio->errorText(s);
        // Then the display the stream attaches to.
        else if (!display) noDisplay = true;
        else {
            // The stream and its output: stereo float32 from the monitor, delivered to the capture.
            TapDescription tap;
            tap.name = "Vorn audio spectrum";
            tap.uuid = newUUIDString();
            AggregateDescription agg;
            agg.name = "Vorn audio spectrum";
            agg.uid = "com.telvane.vorn.spectrum";
            agg.subdevices = {uid};
            agg.taps = {{tap.uuid, true}};
            std::weak_ptr<Capture> weakCapture = capture;
            AudioDeviceIOProcID proc = 0;
            if (OSStatus s = audio->createProcessTap(tap, stream->tap)) {
                stream->tap = 0;
                refusal = audio->errorText(s);
            } else if (OSStatus s = audio->createAggregateDevice(agg, stream->aggregate)) {
                stream->aggregate = 0;
                refusal = audio->errorText(s);
            } else if (OSStatus s = audio->createIOProc(
                           stream->aggregate,
                           [weakCapture](const AudioBufferList& buffers) {
                               if (auto c = weakCapture.lock()) Capture::deliver(c, buffers);
                           },
                           proc)) {
                refusal = audio->errorText(s);
            } else {
                stream->proc = proc;
                audio->setStoppedHandler(stream->aggregate, [weak, gen, audio, poster](OSStatus code) {
                    std::string reason = audio->errorText(code);
                    poster.post([weak, gen, reason] {
                        if (auto self = weak.lock()) self->stoppedBySystem(gen, reason);
                    });
                });
                // Capture starts.
                if (OSStatus s = audio->startDevice(stream->aggregate, proc)) refusal = audio->errorText(s);
            }
        }
        poster.post([weak, gen, stream, refusal, noDisplay, noServer] {
            if (auto self = weak.lock()) self->started(gen, stream, refusal, noDisplay, noServer);
        });
    });
}

void AudioSpectrum::started(uint64_t gen, std::shared_ptr<Stream> stream, std::optional<std::string> refusal, bool noDisplay,
                            bool noServer) {
    bool current = gen == generation_;
    if (current) starting_ = false;
    // A stop came while the start ran, or the switch went off, or the plain look came on: nobody
    // wants this stream any more.
    if (!current || !wanted_ || Theme::plain) {
        release(stream);
        return;
    }
    if (noDisplay) {
        release(stream);
        state_ = kNoDisplay;
        Log::warn(std::string("audio: ") + kNoDisplay);
        return;
    }
    if (refusal) {
        release(stream);
        state_ = "refused: " + *refusal;
        // No grant helps when nothing plays the sound: say what is missing.
        Log::warn("audio: " + state_ +
                  (noServer ? " \u2014 no sound server answers (the spectrum listens to PulseAudio or PipeWire)"
                            : " \u2014 grant Vorn 'Screen & System Audio Recording' in System Settings \u203a Privacy & Security"));
        return;
    }
    stream_ = std::move(stream);
    state_ = "listening";
    Log::info("audio: system-audio spectrum listening (16 bands)");
}

void AudioSpectrum::stop() {
    ++generation_;  // a pending start and queued publishes are now stale
    starting_ = false;
    bands_.assign(bandCount, 0.0f);
    lastHeard_.reset();
    if (!stream_) {
        state_ = "off";
        return;
    }
    release(std::move(stream_));
    stream_.reset();
    state_ = "off";
    Log::info("audio: spectrum stopped");
}

void AudioSpectrum::release(std::shared_ptr<Stream> stream) {
    if (!stream) return;
    auto audio = audio_;
    // Stopping may wait on the sound server: in the background, failures ignored.
    queue_->async([audio, stream] {
        if (stream->proc) {
            audio->stopDevice(stream->aggregate, *stream->proc);
            audio->destroyIOProc(stream->aggregate, *stream->proc);
        }
        if (stream->aggregate) audio->destroyAggregateDevice(stream->aggregate);
        if (stream->tap) audio->destroyProcessTap(stream->tap);
    });
}

void AudioSpectrum::publish(uint64_t gen, std::vector<float> bands, bool loud) {
    if (gen != generation_ || !stream_) return;  // queued before a stop or a newer start
    bands_ = std::move(bands);
    bands_.resize(bandCount, 0.0f);
    if (loud) lastHeard_ = loop_.now();
}

void AudioSpectrum::stoppedBySystem(uint64_t gen, std::string reason) {
    if (gen != generation_ || !stream_) return;
    release(std::move(stream_));
    stream_.reset();
    ++generation_;
    bands_.assign(bandCount, 0.0f);
    lastHeard_.reset();
    state_ = "stopped: " + reason;
    Log::warn("audio: " + state_);
}

}  // namespace vorn
