/*
 * Wraps a BGRx sample's pixels in a cairo surface without a copy. bitmapOfSample() owns the sample
 * from the call on: a failure releases it there, and success ties it to the surface, whose last
 * release runs unmap() on whichever thread drops it.
 */
#include "Platform/media/GstFrame.h"

#include <cairo.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace vorn {

namespace {

// A mapped video frame that lives as long as the cairo surface over its pixels.
struct MappedFrame {
    GstSample* sample = nullptr;
    GstVideoFrame frame{};
};
// cairo tells user data apart by this key's address; its content is unused.
const cairo_user_data_key_t mappedKey{};

void unmap(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

}  // namespace

Bitmap bitmapOfSample(GstSample* sample) {
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx) {
        gst_sample_unref(sample);
        return {};
    }
    auto* mapped = new MappedFrame{sample, {}};
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        // Nothing is mapped yet, so unmap() must not run here.
        gst_sample_unref(sample);
        delete mapped;
        return {};
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)), CAIRO_FORMAT_RGB24,
        GST_VIDEO_FRAME_WIDTH(&mapped->frame), GST_VIDEO_FRAME_HEIGHT(&mapped->frame),
        GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0));
    // Without the user data nothing else would call unmap(); the surface goes first because it
    // points into the mapping.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &mappedKey, mapped, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap(mapped);
        return {};
    }
    return Bitmap::adopt(surface);
}

}  // namespace vorn
