#pragma once
// A decoded BGRx video frame seen as a bitmap cairo draws as RGB24, without copying its pixels:
// the frame stays mapped for as long as the bitmap lives.
#include "Platform/graphics/Bitmap.h"

typedef struct _GstSample GstSample;

namespace vorn {

// Takes the sample over; an invalid bitmap when it holds no BGRx frame.
Bitmap bitmapOfSample(GstSample* sample);

}  // namespace vorn
