// The threads each video decoder playbin makes is given, read back from the decoder itself once the
// clip has settled: one for a picture that decodes in real time on one processor (libav by slices,
// libvpx with a single thread), the decoder's own choice for a larger or faster one.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <cstring>

#include "Platform/media/DecoderThreads.h"
#include "Platform/media/MediaThread.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Makes a silent clip of `frames` test pictures; its path, or "" when gst-launch-1.0 failed.
std::string silentClip(const std::string& folder, const std::string& name, const std::string& picture,
                       const std::string& encodeAndMux) {
    const std::string out = folder + "/" + name;
    const std::string command = "timeout 120 gst-launch-1.0 -q videotestsrc num-buffers=6 ! " + picture +
                                " ! videoconvert ! video/x-raw,format=I420 ! " + encodeAndMux + " ! filesink location=" + out +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : "";
}

// The first element in `bin` (at any depth) made by `factory`, with a reference; null when none.
GstElement* madeBy(GstBin* bin, const char* factory) {
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* made = gst_element_get_factory(element);
        if (made && !std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(made)), factory))
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

struct ThreadCase {
    const char* name;
    const char* picture;
    const char* encode;
    const char* decoder;
    const char* property;
    int expected;
};

TEST(DecoderThreads, EachVideoDecoderGetsOneThreadWhereOneKeepsUpAndItsOwnChoiceWhereNot) {
    ensureGStreamer();
    TempDir folder("vorn-decoder-threads");
    const char* small = "video/x-raw,width=320,height=240,framerate=30/1";
    const char* fast = "video/x-raw,width=640,height=480,framerate=240/1";  // twice 1080p30's pixels a second
    const char* h264 = "x264enc speed-preset=ultrafast ! video/x-h264,stream-format=avc ! mp4mux";
    const ThreadCase cases[] = {
        {"small.mp4", small, h264, "avdec_h264", "max-threads", 1},
        {"small-vp9.webm", small, "vp9enc deadline=1 ! webmmux", "vp9dec", "threads", 1},
        {"small-vp8.webm", small, "vp8enc deadline=1 ! webmmux", "vp8dec", "threads", 1},
        {"fast.mp4", fast, h264, "avdec_h264", "max-threads", 0},
        {"fast-vp9.webm", fast, "vp9enc deadline=1 ! webmmux", "vp9dec", "threads", 0},
    };
    for (const ThreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = silentClip(folder.path(), c.name, c.picture, c.encode);
        ASSERT_FALSE(path.empty()) << "gst-launch-1.0 could not make the clip";
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        ASSERT_NE(playbin, nullptr);
        gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
        g_object_set(playbin, "uri", uri, "video-sink", gst_element_factory_make("fakesink", nullptr), "audio-sink",
                     gst_element_factory_make("fakesink", nullptr), nullptr);
        g_free(uri);
        tuneDecoderThreads(playbin);
        gst_element_set_state(playbin, GST_STATE_PAUSED);
        GstState state = GST_STATE_NULL;
        EXPECT_EQ(gst_element_get_state(playbin, &state, nullptr, 20 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
        if (GstElement* decoder = madeBy(GST_BIN(playbin), c.decoder)) {
            GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), c.property);
            GValue value = G_VALUE_INIT;
            g_value_init(&value, spec->value_type);
            g_object_get_property(G_OBJECT(decoder), c.property, &value);
            GValue number = G_VALUE_INIT;
            g_value_init(&number, G_TYPE_INT);
            g_value_transform(&value, &number);
            EXPECT_EQ(g_value_get_int(&number), c.expected) << c.decoder << "'s " << c.property;
            g_value_unset(&number);
            g_value_unset(&value);
            gst_object_unref(decoder);
        } else {
            ADD_FAILURE() << "playbin made no " << c.decoder;
        }
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
}

}  // namespace
}  // namespace vorn::test
