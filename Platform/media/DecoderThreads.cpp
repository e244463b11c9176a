#include "Platform/media/DecoderThreads.h"

#include <gst/gst.h>

#include <cstring>

namespace vorn {

namespace {

// libav's thread-type flags.
constexpr guint threadsAuto = 0, threadsBySlice = 2;

constexpr double realTimeOnOneProcessor = 1920.0 * 1088 * 30;

GstPadProbeReturn onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0, num = 0, den = 1;
    if (!s || !gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) return GST_PAD_PROBE_OK;
    const double rate = gst_structure_get_fraction(s, "framerate", &num, &den) && den > 0 ? double(num) / den : 0;
    // Read by the decoder when it opens its codec on these caps, just after this probe.
    const bool oneThread = decodesOnOneThread(width, height, rate);
    g_object_set(static_cast<GstElement*>(data), "thread-type", oneThread ? threadsBySlice : threadsAuto, "max-threads",
                 oneThread ? 1 : 0, nullptr);
    return GST_PAD_PROBE_OK;
}

void onElementSetup(GstElement*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!name || !klass || std::strncmp(name, "avdec_", 6) != 0 || !std::strstr(klass, "Video")) return;
    GObjectClass* type = G_OBJECT_GET_CLASS(element);
    if (!g_object_class_find_property(type, "thread-type") || !g_object_class_find_property(type, "max-threads")) return;
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCaps, element, nullptr);
    gst_object_unref(pad);
}

}  // namespace

bool decodesOnOneThread(int width, int height, double framesPerSecond) {
    if (width <= 0 || height <= 0) return false;
    const double rate = framesPerSecond > 0 ? framesPerSecond : 30;
    return double(width) * height * rate <= realTimeOnOneProcessor;
}

void tuneDecoderThreads(GstElement* playbin) { g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr); }

}  // namespace vorn
