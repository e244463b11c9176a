#pragma once
// Short media files made for a test by gst-launch-1.0 from GStreamer's test sources: solid colours
// that a test can look for on screen (the first half of a clip in one colour, the second half in
// another) and sine tones it can listen for. Each is made once per folder and kept there.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorn::test {

struct MediaClip {
    const char* name;      // the file's name, its container's extension included
    const char* pipeline;  // gst-launch-1.0's description after the sources, "OUT" for the file
    bool video;
};

// Two seconds each: red then blue (160 × 120 at 15 frames a second) and, where there is sound, a
// 440 Hz tone. PICTURES stands for the colours, TONE for the tone, OUT for the file.
inline constexpr const char* kPictures = "concat name=c ! videoconvert ! ";
inline constexpr const char* kColours =
    " videotestsrc num-buffers=15 pattern=red ! video/x-raw,width=160,height=120,framerate=15/1 ! c."
    " videotestsrc num-buffers=15 pattern=blue ! video/x-raw,width=160,height=120,framerate=15/1 ! c.";
inline constexpr const char* kTone = "audiotestsrc num-buffers=20 samplesperbuffer=4410 freq=440 volume=0.5 ! audioconvert ! ";

inline const MediaClip kClips[] = {
    {"h264-aac.mp4", "PICTURES x264enc speed-preset=ultrafast ! video/x-h264,stream-format=avc ! mp4mux name=m ! filesink location=OUT TONE avenc_aac ! m.", true},
    {"vp9-opus.webm", "PICTURES vp9enc deadline=1 ! webmmux name=m ! filesink location=OUT TONE opusenc ! m.", true},
    {"vp8-vorbis.webm", "PICTURES vp8enc deadline=1 ! webmmux name=m ! filesink location=OUT TONE audioresample ! vorbisenc ! m.", true},
    {"h264-aac.mov", "PICTURES x264enc speed-preset=ultrafast ! video/x-h264,stream-format=avc ! qtmux name=m ! filesink location=OUT TONE avenc_aac ! m.", true},
    {"note.m4a", "TONE avenc_aac ! mp4mux ! filesink location=OUT", false},
    {"note.opus", "TONE opusenc ! oggmux ! filesink location=OUT", false},
    {"tone.mp3", "TONE lamemp3enc ! filesink location=OUT", false},
    {"tone.wav", "TONE wavenc ! filesink location=OUT", false},
};

inline const MediaClip& clipNamed(const std::string& name) {
    for (const MediaClip& clip : kClips)
        if (name == clip.name) return clip;
    return kClips[0];
}

// Makes `clip` in `folder` (when it is not there yet); the path, or "" when gst-launch-1.0 failed.
inline std::string makeClip(const std::string& folder, const MediaClip& clip) {
    const std::string out = folder + "/" + clip.name;
    if (std::filesystem::exists(out)) return out;
    std::string line = clip.pipeline;
    auto put = [&line](const std::string& key, const std::string& value) {
        if (size_t at = line.find(key); at != std::string::npos) line.replace(at, key.size(), value);
    };
    put("PICTURES ", kPictures);
    put("TONE ", kTone);
    put("OUT", out + ".part");
    if (clip.video) line += kColours;
    const std::string command = "timeout 120 gst-launch-1.0 -q " + line + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    std::filesystem::rename(out + ".part", out);
    return out;
}

}  // namespace vorn::test
