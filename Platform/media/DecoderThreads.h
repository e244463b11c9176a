#pragma once
// How many threads a video decoder runs. libav's decoders thread by frames by default: one picture
// per processor is taken in before the first comes out, and each frame thread waits its turn for a
// buffer, so on a busy machine the first picture of an H.264 clip takes most of a second. Threading
// by slices holds no picture back, but opening the codec still starts a thread per processor
// (each with its own decoder state), which on a loaded machine delays the first picture by about
// as much again, and most clips have one slice per picture for them to share. A video of up to
// 1080p at 30 frames a second decodes in real time on one processor, so it gets one thread; a
// larger or faster one keeps frame threads, which it needs to keep up.
// libvpx's VP8 and VP9 decoders likewise start a thread per processor, and a 1080p picture has few
// tile columns for them to share: handing the tiles out and waiting for them cost more processor
// time than they saved, so the same rule gives them one thread too.
#include <cstdint>

typedef struct _GstElement GstElement;

namespace vorn {

// Whether a video of this size and rate decodes on one thread (a rate of 0, unknown, counts as 30
// frames a second).
bool decodesOnOneThread(int width, int height, double framesPerSecond);

// Chooses the threading of every libav and libvpx video decoder `playbin` makes, from the caps it is given
// (again when they change). Call before the pipeline leaves NULL.
void tuneDecoderThreads(GstElement* playbin);

}  // namespace vorn
