#pragma once
// One media file played through GStreamer (playbin with an app sink): video frames arrive as BGRx
// images that cairo draws as they are, sound goes to the sound server. The pipeline's bus and its
// frames are handled on GStreamer's threads and handed to the run loop as posted jobs, the newest
// frame at most once per turn of the loop; every state change, seek and query runs on a media
// thread, so the loop never waits on GStreamer. A file that does not open within `openDeadline`
// fails with a reason, like one the decoder refuses.
//
// Made, driven and destroyed on the loop's thread. Destroying it stops the sound at once and takes
// the pipeline down on the media thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Bitmap.h"

namespace vorn {

class MediaThread;

class MediaPipeline : public std::enable_shared_from_this<MediaPipeline> {
public:
    enum class State { opening, paused, playing, ended, failed };

    static constexpr double openDeadline = 10;
    // How long a file that reported a stream without a decoder has to settle on its other streams.
    static constexpr double missingGrace = 2;

    // Where sound goes: the system's default output (""), a PulseAudio server address
    // ("unix:/run/…/native"), or "none" (played silently, for pictures-only work and tests).
    static void setAudioOutput(const std::string& output);
    static std::string audioOutput();

    // Starts opening `path` (a local file); it prerolls paused unless play() is called. Its frames
    // come scaled to fit `frameWidth` × `frameHeight` pixels from the first (zero: the video's own
    // size; see setFrameBox).
    static std::shared_ptr<MediaPipeline> open(const std::string& path, RunLoop& loop = RunLoop::main(), int frameWidth = 0,
                                               int frameHeight = 0);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    const std::string& path() const { return path_; }
    State state() const { return state_; }
    // Why the file does not play ("" unless failed): the decoder's own words, or the format that
    // has no decoder here, named.
    const std::string& error() const { return error_; }
    // A stream of the file that has no decoder here, named ("" when every one has); the others
    // still play.
    const std::string& missingDecoder() const { return missing_; }

    void play();
    void pause();
    // Playing, or asked to play while the file opens.
    bool playRequested() const { return wantPlaying_; }
    // Jumps to `seconds` (clamped to the file); lands on that time, not the nearest key frame.
    void seek(double seconds);
    void setVolume(double volume);  // 0 to 1
    void setMuted(bool muted);
    void setLoops(bool loops);
    double volume() const { return volume_; }
    bool muted() const { return muted_; }
    bool loops() const { return loops_; }

    // Seconds, from the pipeline (refreshed a few times a second while playing); the duration is
    // none until the file has told it.
    double position() const { return position_; }
    std::optional<double> duration() const { return duration_; }
    bool hasVideo() const { return hasVideo_; }
    // The newest frame handed over (BGRx, drawn as cairo's RGB24); invalid before the first.
    const Bitmap& frame() const { return frame_; }
    uint64_t framesShown() const { return framesShown_; }

    // Frames are scaled on the media thread to fit this many pixels (keeping their proportions);
    // zero sizes take the video's own size.
    void setFrameBox(int width, int height);

    // Called on the loop after any change of state, position or duration, and after a new frame.
    std::function<void()> onChange;

    struct Shared;

private:
    MediaPipeline(std::string path, RunLoop& loop);
    void start();
    void handle(const struct BusNote& note);
    void takeFrame();
    void fail(const std::string& reason);
    void refresh();
    void changed();
    void setTicking(bool on);
    void setState(int gstState);  // on the media thread
    void seekTo(double seconds);  // on the media thread

    std::string path_;
    RunLoop& loop_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<MediaThread> thread_;
    State state_ = State::opening;
    std::string error_;
    std::string missing_;  // the last format reported without a decoder
    bool wantPlaying_ = false;
    bool prerolled_ = false;
    std::optional<double> pendingSeek_;
    double volume_ = 1;
    bool muted_ = false;
    bool loops_ = false;
    double position_ = 0;
    std::optional<double> duration_;
    bool hasVideo_ = false;
    Bitmap frame_;
    uint64_t framesShown_ = 0;
    uint64_t deadline_ = 0;
    uint64_t ticker_ = 0;
};

const char* mediaStateName(MediaPipeline::State state);

}  // namespace vorn
