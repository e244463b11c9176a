#pragma once
// What a view shows of a media file before it plays: one frame (the poster), the duration and the
// picture's size, read through GStreamer on a thread of its own without playing sound, and kept
// per file (path, size and change time) so a redraw never reads it twice.
#include <functional>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Image.h"

namespace vorn {

struct MediaPoster {
    Image poster;                   // invalid for a file without pictures
    std::optional<double> duration; // seconds
    int width = 0, height = 0;      // the picture's size in pixels (0 without pictures)
    std::string error;              // why the file could not be read ("" when it was)

    // The poster is the frame at `atSeconds` (the middle of a shorter file), at most `maxPixels`
    // on its longer side. `done` runs on `loop`, at once when the answer is kept already.
    static void read(const std::string& path, double atSeconds, int maxPixels, std::function<void(const MediaPoster&)> done,
                     RunLoop& loop = RunLoop::main());
    // The kept answer for the file as it is now, when it was read before (loop thread).
    static std::optional<MediaPoster> kept(const std::string& path, double atSeconds, int maxPixels);
    // Reads on the calling thread (a worker), with a deadline of `seconds` for each step.
    static MediaPoster readNow(const std::string& path, double atSeconds, int maxPixels, double seconds = 10);
    static void forgetAll();
};

}  // namespace vorn
