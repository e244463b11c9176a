#pragma once
// How many pictures a video decoder keeps in flight. libav's decoders thread by frames by default:
// one picture per processor is taken in before the first comes out, and each frame thread waits
// its turn for a buffer, so on a busy machine the first picture of an H.264 clip takes most of a
// second. A video of up to 1080p at 30 frames a second decodes in real time on one processor, so
// it is threaded by slices only (no picture held back); a larger or faster one keeps frame threads,
// which it needs to keep up.
#include <cstdint>

typedef struct _GstElement GstElement;

namespace vorn {

// Whether a video of this size and rate decodes without frame threads (a rate of 0, unknown,
// counts as 30 frames a second).
bool decodesWithoutFrameThreads(int width, int height, double framesPerSecond);

// Chooses the threading of every libav video decoder `playbin` makes, from the caps it is given
// (again when they change). Call before the pipeline leaves NULL.
void tuneDecoderThreads(GstElement* playbin);

}  // namespace vorn
