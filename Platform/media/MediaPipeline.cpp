/*
 * Plays a media file through GStreamer's playbin and reports to a run loop. Calls such as play()
 * and seek() update the state on the loop and queue the GStreamer work on a media thread; bus
 * messages and frames come from GStreamer's own threads and are posted back, to handle() and
 * takeFrame(). Queued work captures Shared, not the pipeline object, and posts reach the object
 * through a weak pointer, so either side may outlive the other. open() must set that owner before
 * start(), and the first settled note ends the opening state.
 */
#include "Platform/media/MediaPipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/log/SystemLog.h"
#include "Platform/media/DecoderThreads.h"
#include "Platform/media/GstFrame.h"
#include "Platform/media/MediaThread.h"

namespace vorn {

const char* mediaStateName(MediaPipeline::State state) {
    switch (state) {
        case MediaPipeline::State::opening: return "opening";
        case MediaPipeline::State::paused: return "paused";
        case MediaPipeline::State::playing: return "playing";
        case MediaPipeline::State::ended: return "ended";
        case MediaPipeline::State::failed: return "failed";
    }
    return "?";
}

// What the bus said, carried to the loop.
struct BusNote {
    // All but reading come from bus messages or a failed start; reading is refresh()'s answer.
    enum Kind { error, ended, settled, durationChanged, missingDecoder, reading } kind = error;
    std::string text;
    // In a reading, -1 says the position query failed and an empty duration that the length is
    // unknown.
    double position = 0;
    std::optional<double> duration;
    int videoStreams = 0;

    static BusNote failure(std::string why) {
        BusNote note;
        note.text = std::move(why);
        return note;
    }
};

// What GStreamer's threads and the loop share. The pipeline itself is touched on the media thread
// only; the newest frame and its hand-over flag under the mutex.
struct MediaPipeline::Shared {
    RunLoop::Poster poster;
    // Weak, so a post still on its way does not keep the object alive; once it is gone the post
    // does nothing.
    std::weak_ptr<MediaPipeline> owner;
    GstElement* pipeline = nullptr;
    // Borrowed from the video bin, so it is cleared together with pipeline.
    GstElement* frameFilter = nullptr;
    int boxWidth = 0, boxHeight = 0;  // the pixels frames are scaled to (zero: the video's own)

    std::mutex mutex;
    Bitmap newest;
    // The frame the loop showed before its newest: released here with the next frame offered, so
    // the loop never unmaps a frame or hands its buffer back to the pool.
    Bitmap spent;
    bool frameOnItsWay = false;

    void note(BusNote n) {
        poster.post([owner = owner, n = std::move(n)] {
            if (auto self = owner.lock()) self->handle(n);
        });
    }
    // Keeps only the newest frame; one hand-over is on its way at a time, and it takes whatever is
    // newest when the loop runs it. Frames passed over are released here, outside the lock.
    void offer(Bitmap frame) {
        // Declared outside the locked block, so both are destroyed after the mutex is released, on
        // the early return too. If A, B and C arrive before the loop runs, A posts the hand-over,
        // B and C replace what is waiting, and the loop gets C.
        Bitmap passedOver, released;
        {
            std::lock_guard lock(mutex);
            passedOver = std::exchange(newest, std::move(frame));
            released = std::move(spent);
            if (frameOnItsWay) return;
            frameOnItsWay = true;
        }
        poster.post([owner = owner] {
            if (auto self = owner.lock()) self->takeFrame();
        });
    }
};

namespace {

// Guards the output name, which pipelines share; each takes its copy in start(), so a later change
// affects those opened afterwards.
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}
std::string& output() {
    static std::string o;
    return o;
}

constexpr double nanos = 1e9;

std::optional<double> seconds(gint64 value) {
    // GStreamer's unset time is -1 when read as signed.
    if (value < 0) return std::nullopt;
    return static_cast<double>(value) / nanos;
}

GstFlowReturn onFrame(GstAppSink* sink, gpointer data, bool preroll) {
    auto& shared = *static_cast<std::shared_ptr<MediaPipeline::Shared>*>(data);
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    Bitmap frame = bitmapOfSample(sample);
    if (frame.isValid()) shared->offer(std::move(frame));
    return GST_FLOW_OK;
}
GstFlowReturn onSample(GstAppSink* sink, gpointer data) { return onFrame(sink, data, false); }
GstFlowReturn onPreroll(GstAppSink* sink, gpointer data) { return onFrame(sink, data, true); }

// Each registration with GStreamer holds its own heap-allocated shared_ptr; this frees it when the
// callbacks are removed.
void dropShared(gpointer data) { delete static_cast<std::shared_ptr<MediaPipeline::Shared>*>(data); }

// Runs on the thread that posts the message, so it must not touch the loop's state: it turns the
// message into a note and posts that. Every path answers GST_BUS_DROP, since nothing here reads
// the bus queue.
GstBusSyncReply onBus(GstBus*, GstMessage* message, gpointer data) {
    auto& shared = *static_cast<std::shared_ptr<MediaPipeline::Shared>*>(data);
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(shared->pipeline);
    BusNote note;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            note.kind = BusNote::error;
            note.text = error && error->message ? error->message : "the decoder gave up";
            if (error) g_error_free(error);
            g_free(debug);
            break;
        }
        case GST_MESSAGE_EOS:
            note.kind = BusNote::ended;
            break;
        case GST_MESSAGE_ASYNC_DONE:
            // Bins inside playbin settle on their own; the whole is ready when playbin itself says
            // so.
            if (!fromPipeline) return GST_BUS_DROP;
            note.kind = BusNote::settled;
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            note.kind = BusNote::durationChanged;
            break;
        case GST_MESSAGE_ELEMENT: {
            if (!gst_is_missing_plugin_message(message)) return GST_BUS_DROP;
            gchar* what = gst_missing_plugin_message_get_description(message);
            note.kind = BusNote::missingDecoder;
            note.text = what ? what : "an unknown format";
            g_free(what);
            break;
        }
        default: return GST_BUS_DROP;
    }
    shared->note(std::move(note));
    return GST_BUS_DROP;
}

GstElement* make(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// The caps the app sink takes: BGRx (cairo's RGB24), square pixels, the box's size when one is set.
GstCaps* frameCaps(int width, int height) {
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1");
    if (width > 0 && height > 0) gst_caps_set_simple(caps, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    return caps;
}

// The video end: scaled to the view's box (with black bars) in the decoder's own format, then
// converted to BGRx at the box's size, on GStreamer's threads; the loop only copies pixels to the
// screen. Scaling first keeps both steps on GStreamer's fast paths (a planar scale, then a
// same-size conversion), several times cheaper than converting and scaling in one generic pass,
// and only the box's pixels are converted.
GstElement* videoSink(const std::shared_ptr<MediaPipeline::Shared>& shared) {
    std::vector<GstElement*> chain{make("videoscale"), make("videoconvert")};
    GstElement* filter = make("capsfilter");
    GstElement* sink = make("appsink");
    chain.push_back(filter);
    chain.push_back(sink);
    // If a factory is missing, the elements that were made are released, and null lets playbin use
    // its own sink.
    if (std::find(chain.begin(), chain.end(), nullptr) != chain.end()) {
        for (GstElement* e : chain)
            if (e) gst_object_unref(e);
        return nullptr;
    }
    GstCaps* caps = frameCaps(shared->boxWidth, shared->boxHeight);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // With sync, frames come out at their clock time; drop discards the oldest buffer beyond two
    // instead of stalling the stream. With the last sample disabled, the sink does not hold a
    // buffer back from the pool.
    g_object_set(sink, "max-buffers", 2u, "drop", TRUE, "sync", TRUE, "qos", TRUE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = onPreroll;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<MediaPipeline::Shared>(shared), dropShared);
    GstElement* bin = gst_bin_new("vorn-video");
    // Adding comes before linking, as elements link only within a common parent; the bin takes
    // over their floating references.
    for (GstElement* e : chain) gst_bin_add(GST_BIN(bin), e);
    for (size_t i = 0; i + 1 < chain.size(); ++i) gst_element_link(chain[i], chain[i + 1]);
    // The ghost pad shows the scaler's input on the bin, which is where playbin connects.
    GstPad* pad = gst_element_get_static_pad(chain.front(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    shared->frameFilter = filter;
    return bin;
}

GstElement* audioSink(const std::string& where) {
    if (where.empty()) return nullptr;  // playbin's own choice: the system's default output
    if (where == "none") {
        GstElement* sink = make("fakesink");
        // Synchronised, so audio that is thrown away is still consumed at normal speed and not as
        // fast as it decodes.
        if (sink) g_object_set(sink, "sync", TRUE, nullptr);
        return sink;
    }
    GstElement* sink = make("pulsesink");
    if (sink) g_object_set(sink, "server", where.c_str(), "client-name", "Vorn", nullptr);
    return sink;
}

// playbin's flags: video, audio and its own volume, with our sink doing the conversion.
constexpr guint playFlags = 0x1 | 0x2 | 0x10 | 0x40;

}  // namespace

void MediaPipeline::setAudioOutput(const std::string& where) {
    std::lock_guard lock(outputMutex());
    output() = where;
}

std::string MediaPipeline::audioOutput() {
    std::lock_guard lock(outputMutex());
    return output();
}

MediaPipeline::MediaPipeline(std::string path, RunLoop& loop)
    : path_(std::move(path)), loop_(loop), shared_(std::make_shared<Shared>()), thread_(MediaThread::start()) {
    shared_->poster = loop.poster();
}

std::shared_ptr<MediaPipeline> MediaPipeline::open(const std::string& path, RunLoop& loop, int frameWidth, int frameHeight) {
    std::shared_ptr<MediaPipeline> self(new MediaPipeline(path, loop));
    // Before start(), or the first notes would find no owner and be dropped.
    self->shared_->owner = self;
    // Read by the media thread only once it runs the opening below.
    self->shared_->boxWidth = std::max(0, frameWidth);
    self->shared_->boxHeight = std::max(0, frameHeight);
    self->start();
    return self;
}

void MediaPipeline::start() {
    // Captures the bare object, so fail(), the first settled note and the destructor cancel it; 0
    // in deadline_ means no timer is pending.
    deadline_ = loop_.after(openDeadline, [this] {
        deadline_ = 0;
        if (state_ != State::opening) return;
        fail(!missing_.empty() ? "no decoder here for " + missing_
                               : "it did not open within " + std::to_string(static_cast<int>(openDeadline)) + " s");
    });
    // Uses copies alone, since the object may be gone by the time this runs.
    thread_->run([shared = shared_, path = path_, output = audioOutput()] {
        ensureGStreamer();
        GstElement* playbin = make("playbin");
        if (!playbin) {
            shared->note(BusNote::failure("GStreamer's playbin is not installed"));
            return;
        }
        GError* error = nullptr;
        gchar* uri = gst_filename_to_uri(path.c_str(), &error);
        if (!uri) {
            shared->note(BusNote::failure(error ? error->message : "not a file path"));
            if (error) g_error_free(error);
            gst_object_unref(playbin);
            return;
        }
        g_object_set(playbin, "uri", uri, "flags", playFlags, nullptr);
        g_free(uri);
        // Connected before the state change below, which is when playbin makes its decoders.
        tuneDecoderThreads(playbin);
        if (GstElement* video = videoSink(shared)) g_object_set(playbin, "video-sink", video, nullptr);
        if (GstElement* audio = audioSink(output)) g_object_set(playbin, "audio-sink", audio, nullptr);
        // Set before the bus handler, which compares message sources with it.
        shared->pipeline = playbin;
        GstBus* bus = gst_element_get_bus(playbin);
        gst_bus_set_sync_handler(bus, onBus, new std::shared_ptr<Shared>(shared), dropShared);
        gst_object_unref(bus);
        // PAUSED decodes up to the first frame; playbin then posts ASYNC_DONE, which handle() sees
        // as settled.
        gst_element_set_state(playbin, GST_STATE_PAUSED);
    });
}

// Cancels the timers that hold the bare object, then leaves the teardown to the media thread.
// Shared holds the pipeline while the pipeline's callbacks hold Shared, and this task breaks that
// ring: NULL stops the streaming threads, then the handler and the pipeline are let go.
MediaPipeline::~MediaPipeline() {
    if (deadline_) loop_.cancel(deadline_);
    if (ticker_) loop_.cancel(ticker_);
    thread_->run([shared = shared_] {
        if (!shared->pipeline) return;
        gst_element_set_state(shared->pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(shared->pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(shared->pipeline);
        shared->pipeline = nullptr;
        shared->frameFilter = nullptr;
        // Declared before the lock, so the frames are unmapped after it is released.
        Bitmap newest, spent;
        std::lock_guard lock(shared->mutex);
        newest = std::move(shared->newest);
        spent = std::move(shared->spent);
    });
    thread_->finish();
}

void MediaPipeline::setState(int state) {
    thread_->run([shared = shared_, state] {
        if (shared->pipeline) gst_element_set_state(shared->pipeline, static_cast<GstState>(state));
    });
}

// The flush drops data already queued so the jump shows at once, and accurate lands on the exact
// time, not the nearest keyframe. 2.5 s becomes 2,500,000,000 ns. The pipeline settles again
// afterwards, which brings another settled note.
void MediaPipeline::seekTo(double seconds) {
    thread_->run([shared = shared_, seconds] {
        if (!shared->pipeline) return;
        gst_element_seek_simple(shared->pipeline, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                static_cast<gint64>(seconds * nanos));
    });
}

void MediaPipeline::play() {
    if (state_ == State::failed || state_ == State::playing) return;
    wantPlaying_ = true;
    // state_ stays opening here; the first settled note reads wantPlaying_ to choose playing or
    // paused.
    if (state_ == State::opening) {
        setState(GST_STATE_PLAYING);
        return;
    }
    // At the end the pipeline stands paused on its last position, so playing again needs a rewind
    // first.
    if (state_ == State::ended) {
        position_ = 0;
        seekTo(0);
    }
    state_ = State::playing;
    setState(GST_STATE_PLAYING);
    setTicking(true);
    changed();
}

void MediaPipeline::pause() {
    wantPlaying_ = false;
    if (state_ == State::opening) {
        setState(GST_STATE_PAUSED);
        return;
    }
    if (state_ != State::playing) return;
    state_ = State::paused;
    setState(GST_STATE_PAUSED);
    setTicking(false);
    // Reads where it really stopped, since the last tick may be up to a quarter of a second old.
    refresh();
    changed();
}

// Clamps to the known length: with 10 s, 12 becomes 10 and -3 becomes 0; while the length is
// unknown, only 0 bounds it. position_ changes at once, ahead of the pipeline.
void MediaPipeline::seek(double seconds) {
    if (state_ == State::failed || !std::isfinite(seconds)) return;
    seconds = std::max(0.0, duration_ ? std::min(seconds, *duration_) : seconds);
    position_ = seconds;
    // Held until the first settled note; a later call replaces the earlier one.
    if (!prerolled_) {
        pendingSeek_ = seconds;
        return;
    }
    if (state_ == State::ended) state_ = State::paused;
    seekTo(seconds);
    changed();
}

void MediaPipeline::setVolume(double volume) {
    volume_ = std::clamp(std::isfinite(volume) ? volume : 1.0, 0.0, 1.0);
    thread_->run([shared = shared_, v = volume_] {
        if (shared->pipeline) g_object_set(shared->pipeline, "volume", v, nullptr);
    });
}

void MediaPipeline::setMuted(bool muted) {
    muted_ = muted;
    thread_->run([shared = shared_, muted] {
        if (shared->pipeline) g_object_set(shared->pipeline, "mute", muted ? TRUE : FALSE, nullptr);
    });
}

void MediaPipeline::setLoops(bool loops) { loops_ = loops; }

void MediaPipeline::setFrameBox(int width, int height) {
    thread_->run([shared = shared_, width, height] {
        // An unchanged box returns early, so no renegotiation is caused; new caps make later
        // frames come out at the new size.
        if (width == shared->boxWidth && height == shared->boxHeight) return;
        shared->boxWidth = width;
        shared->boxHeight = height;
        if (!shared->frameFilter) return;
        GstCaps* caps = frameCaps(width, height);
        g_object_set(shared->frameFilter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    });
}

// Position, duration and the number of video streams, read on the media thread.
void MediaPipeline::refresh() {
    thread_->run([shared = shared_] {
        if (!shared->pipeline) return;
        BusNote note;
        note.kind = BusNote::reading;
        gint64 value = -1;
        if (gst_element_query_position(shared->pipeline, GST_FORMAT_TIME, &value)) note.position = seconds(value).value_or(0);
        else note.position = -1;
        value = -1;
        if (gst_element_query_duration(shared->pipeline, GST_FORMAT_TIME, &value)) note.duration = seconds(value);
        gint videos = 0;
        g_object_get(shared->pipeline, "n-video", &videos, nullptr);
        note.videoStreams = videos;
        shared->note(std::move(note));
    });
}

void MediaPipeline::setTicking(bool on) {
    if (!on) {
        if (ticker_) loop_.cancel(ticker_);
        ticker_ = 0;
        return;
    }
    if (!ticker_) ticker_ = loop_.every(0.25, [this] { refresh(); });
}

// Called last by its callers, so that onChange sees the finished state.
void MediaPipeline::changed() {
    if (onChange) onChange();
}

// Moves the frames round: with A shown and B waiting, B becomes frame_ and A spent, which the next
// offer() releases.
void MediaPipeline::takeFrame() {
    {
        std::lock_guard lock(shared_->mutex);
        // Cleared under the same lock as newest is taken, so a frame offered right after posts
        // again.
        shared_->frameOnItsWay = false;
        if (!shared_->newest.isValid()) return;
        // The frame shown until now goes back to GStreamer's side to be released there (one left
        // over from before, with no frame offered since, is released here).
        shared_->spent = std::exchange(frame_, std::move(shared_->newest));
        shared_->newest = {};
    }
    if (state_ == State::failed) return;
    hasVideo_ = true;
    ++framesShown_;
    changed();
}

void MediaPipeline::fail(const std::string& reason) {
    // The first reason stands; later errors from the same breakdown are ignored.
    if (state_ == State::failed) return;
    state_ = State::failed;
    wantPlaying_ = false;
    error_ = reason;
    if (deadline_) loop_.cancel(deadline_);
    deadline_ = 0;
    setTicking(false);
    // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0: the whole path is the
    // name.
    std::string name = path_.substr(path_.find_last_of('/') + 1);
    SystemLog::problem("media: " + name + " does not play: " + reason);
    setState(GST_STATE_NULL);
    changed();
}

void MediaPipeline::handle(const BusNote& note) {
    switch (note.kind) {
        case BusNote::error:
            // An error after a missing decoder can be vaguer than its cause, so the missing format
            // is named instead.
            fail(missing_.empty() ? note.text : "no decoder here for " + missing_);
            return;
        case BusNote::missingDecoder:
            missing_ = note.text;
            SystemLog::warning("media: no decoder here for " + note.text);
            // A file whose every stream lacks its decoder never settles and may not say so: give
            // the other streams a moment, then name the one that stopped it.
            if (state_ == State::opening)
                loop_.after(missingGrace, [weak = weak_from_this()] {
                    // This timer is not cancelled, so it holds a weak pointer and checks the state
                    // again.
                    auto self = weak.lock();
                    if (self && self->state_ == State::opening) self->fail("no decoder here for " + self->missing_);
                });
            return;
        case BusNote::ended:
            if (state_ != State::playing) return;
            if (loops_) {
                // state_ stays playing and the ticker runs on, so a loop is not reported as a
                // change.
                seekTo(0);
                return;
            }
            state_ = State::ended;
            wantPlaying_ = false;
            if (duration_) position_ = *duration_;
            setTicking(false);
            setState(GST_STATE_PAUSED);
            // Some containers only estimate their length up front; where the stream really ended
            // is read once more.
            refresh();
            changed();
            return;
        case BusNote::settled:
            if (state_ == State::failed) return;
            // The first settling ends the opening; later ones, after seeks, just read position and
            // length again.
            if (!prerolled_) {
                prerolled_ = true;
                if (deadline_) loop_.cancel(deadline_);
                deadline_ = 0;
                state_ = wantPlaying_ ? State::playing : State::paused;
                if (pendingSeek_) {
                    seekTo(*pendingSeek_);
                    pendingSeek_.reset();
                }
                if (wantPlaying_) setTicking(true);
            }
            refresh();
            changed();
            return;
        case BusNote::durationChanged:
            refresh();
            return;
        case BusNote::reading:
            if (state_ == State::failed) return;
            if (note.duration && *note.duration > 0) duration_ = note.duration;
            // At the end the position read can lengthen an estimate but not shorten it: 60 s with
            // a reading of 61.2 becomes 61.2, and position_ is set to match.
            if (state_ == State::ended) {
                if (note.position > 0) duration_ = std::max(duration_.value_or(0), note.position);
                if (duration_) position_ = *duration_;
            } else if (note.position >= 0) {
                position_ = note.position;
            }
            if (note.videoStreams > 0) hasVideo_ = true;
            changed();
            return;
    }
}

}  // namespace vorn
