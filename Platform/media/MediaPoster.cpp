/*
 * Pulls one still frame, the duration and the picture size out of a media file, and shares each
 * answer between callers that ask for the same thing. A request becomes a key; a known key is
 * answered at once, otherwise the caller joins a waiting list and the first one starts a
 * background read. That read touches none of the shared maps: it posts its answer to the loop,
 * which stores it and calls the waiters. The maps have no lock, so they may only be used on the
 * loop's thread.
 */
#include "Platform/media/MediaPoster.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Platform/core/Background.h"
#include "Platform/media/DecoderThreads.h"
#include "Platform/media/GstFrame.h"
#include "Platform/media/MediaThread.h"

namespace vorn {

namespace {

// The file as it is now: a changed file is read again.
struct Key {
    std::string path;
    long long size = 0;
    long long changed = 0;
    double at = 0;
    int maxPixels = 0;
    auto operator<=>(const Key&) const = default;
};

std::optional<Key> keyOf(const std::string& path, double at, int maxPixels) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Change time in nanoseconds, so two writes within one second still differ: 5 s and 20 ns give
    // 5000000020.
    return Key{path, static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
               at, maxPixels};
}

// Loop thread only.
struct Kept {
    std::map<Key, MediaPoster> answers;
    std::map<Key, std::vector<std::function<void(const MediaPoster&)>>> waiting;
};
Kept& kept() {
    static Kept k;
    return k;
}

// Waits for the pipeline to settle (or fail) for at most `seconds`; the error when it failed.
std::optional<std::string> settle(GstElement* pipeline, double seconds) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(seconds * GST_SECOND),
                                                     static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    // A null message means the time ran out, which counts as a failure like a decoder error.
    if (!message) return "it did not open within " + std::to_string(static_cast<int>(seconds)) + " s";
    std::optional<std::string> error;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gst_message_parse_error(message, &e, nullptr);
        error = e && e->message ? e->message : "the decoder gave up";
        if (e) g_error_free(e);
    }
    gst_message_unref(message);
    return error;
}

GstElement* quietSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // Without sync the sink takes buffers as they come instead of holding them for the clock.
    if (sink) g_object_set(sink, "sync", FALSE, nullptr);
    return sink;
}

}  // namespace

// Blocks while the pipeline settles, once after opening and once more after a seek, so the waits
// can add up to twice `seconds`.
MediaPoster MediaPoster::readNow(const std::string& path, double atSeconds, int maxPixels, double seconds) {
    ensureGStreamer();
    MediaPoster out;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        out.error = "GStreamer's playbin is not installed";
        return out;
    }
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) {
        gst_object_unref(playbin);
        out.error = "not a file path";
        return out;
    }
    // Pictures and sound are decoded (to find the streams) but never shown or heard.
    g_object_set(playbin, "uri", uri, "video-sink", quietSink(), "audio-sink", quietSink(), nullptr);
    tuneDecoderThreads(playbin);
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (auto error = settle(playbin, seconds)) {
        out.error = *error;
    } else {
        gint64 length = -1;
        if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &length) && length > 0)
            out.duration = static_cast<double>(length) / GST_SECOND;
        gint videos = 0;
        g_object_get(playbin, "n-video", &videos, nullptr);
        double at = std::max(0.0, atSeconds);
        // Any time past the halfway point is pulled back to it: 10 s asked of a 12 s file reads
        // the frame at 6 s. With no known duration the time is used as asked.
        if (out.duration && at > *out.duration / 2) at = *out.duration / 2;
        // At time zero the prerolled frame already serves. A refused seek is no error either; that
        // same frame is used.
        if (videos > 0 && at > 0 &&
            gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                    static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                    static_cast<gint64>(at * GST_SECOND))) {
            // The first settle took the opening's ASYNC_DONE off the bus, so this one waits for
            // the seek's own.
            if (auto error = settle(playbin, seconds)) out.error = *error;
        }
        if (videos > 0 && out.error.empty()) {
            // Square pixels are asked for so that width and height give the picture's shape as
            // displayed.
            GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1");
            GstSample* sample = nullptr;
            g_signal_emit_by_name(playbin, "convert-sample", caps, &sample);
            gst_caps_unref(caps);
            Bitmap frame = sample ? bitmapOfSample(sample) : Bitmap();
            if (frame.isValid()) {
                out.width = frame.width();
                out.height = frame.height();
                // Never enlarges: 1920 × 1080 with a limit of 640 gives a third, 640 × 360. The
                // floor of 1 below keeps a very thin picture from rounding to nothing.
                const double fit = std::min(1.0, maxPixels / static_cast<double>(std::max(out.width, out.height)));
                // A copy at the poster's size: the frame itself goes back to the decoder.
                out.poster = Image(frame).scaled(CGSize{std::max(1.0, std::round(out.width * fit)), std::max(1.0, std::round(out.height * fit))});
            }
        }
    }
    // GStreamer requires an element to be in the NULL state before its last reference goes.
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return out;
}

std::optional<MediaPoster> MediaPoster::kept(const std::string& path, double atSeconds, int maxPixels) {
    auto key = keyOf(path, atSeconds, maxPixels);
    if (!key) return std::nullopt;
    // The namespace must be spelled out, because inside this class `kept` names the member
    // function.
    auto it = vorn::kept().answers.find(*key);
    if (it == vorn::kept().answers.end()) return std::nullopt;
    return it->second;
}

void MediaPoster::read(const std::string& path, double atSeconds, int maxPixels, std::function<void(const MediaPoster&)> done,
                       RunLoop& loop) {
    auto key = keyOf(path, atSeconds, maxPixels);
    if (!key) {
        MediaPoster none;
        none.error = "no such file";
        if (done) done(none);
        return;
    }
    Kept& k = vorn::kept();
    if (auto it = k.answers.find(*key); it != k.answers.end()) {
        if (done) done(it->second);
        return;
    }
    auto& waiters = k.waiting[*key];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1) return;  // already being read
    Background::run("vorn.media.poster", [key = *key, poster = loop.poster()] {
        MediaPoster answer = readNow(key.path, key.at, key.maxPixels);
        poster.post([key, answer] {
            Kept& k = vorn::kept();
            // Stored before the waiters run, so one that asks again is answered at once. Failures
            // are kept too, until the file changes or forgetAll().
            k.answers[key] = answer;
            // Taking the list out of the map first lets a waiter call read() or forgetAll()
            // without disturbing the loop over it.
            auto node = k.waiting.extract(key);
            if (node.empty()) return;
            for (auto& waiter : node.mapped())
                if (waiter) waiter(answer);
        });
    });
}

void MediaPoster::forgetAll() {
    vorn::kept().answers.clear();
    vorn::kept().waiting.clear();
}

}  // namespace vorn
