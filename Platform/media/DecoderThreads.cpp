/*
 * Picks one thread or automatic threading for each matching video decoder in a playbin.
 * onElementSetup() sees elements as they are made and puts a probe on a decoder's sink pad;
 * onCaps() then reads size and rate from each caps event and sets the decoder's properties before
 * the event reaches it. The Tuned record travels with the probe and is deleted with it.
 */
#include "Platform/media/DecoderThreads.h"

#include <gst/gst.h>

#include <cstring>

namespace vorn {

namespace {

// libav's thread-type flags.
constexpr guint threadsAuto = 0, threadsBySlice = 2;

// 62,668,800 pixels a second: 1280 × 720 at 60 is 55,296,000 and fits, 1920 × 1080 at 60 is
// 124,416,000 and does not.
constexpr double realTimeOnOneProcessor = 1920.0 * 1088 * 30;

// The two families of decoders whose threads are chosen here.
enum class Family { libav, libvpx };

struct Tuned {
    // Not a reference of its own: the probe sits on this element's own pad.
    GstElement* decoder;
    Family family;
};

// g_object_set() is variadic, so each value must have the property's exact type, hence 1u for
// threads and a plain 1 for max-threads. 0 leaves the number to the decoder.
void setThreads(const Tuned& tuned, bool oneThread) {
    if (tuned.family == Family::libav)
        g_object_set(tuned.decoder, "thread-type", oneThread ? threadsBySlice : threadsAuto, "max-threads", oneThread ? 1 : 0,
                     nullptr);
    else
        g_object_set(tuned.decoder, "threads", oneThread ? 1u : 0u, nullptr);
}

GstPadProbeReturn onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0, num = 0, den = 1;
    if (!s || !gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) return GST_PAD_PROBE_OK;
    // A missing or 0/1 framerate gives 0, which decodesOnOneThread() takes as 30; 30000/1001 gives
    // 29.97.
    const double rate = gst_structure_get_fraction(s, "framerate", &num, &den) && den > 0 ? double(num) / den : 0;
    // Read by the decoder when it opens its codec (libav on these caps, libvpx on the first frame
    // after them), just after this probe.
    setThreads(*static_cast<Tuned*>(data), decodesOnOneThread(width, height, rate));
    return GST_PAD_PROBE_OK;
}

void forget(gpointer data) { delete static_cast<Tuned*>(data); }

bool hasProperties(GstElement* element, std::initializer_list<const char*> names) {
    GObjectClass* type = G_OBJECT_GET_CLASS(element);
    for (const char* name : names)
        if (!g_object_class_find_property(type, name)) return false;
    return true;
}

void onElementSetup(GstElement*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    // The class string must name both words, which leaves audio decoders such as avdec_aac out.
    if (!name || !klass || !std::strstr(klass, "Video") || !std::strstr(klass, "Decoder")) return;
    Family family;
    if (std::strncmp(name, "avdec_", 6) == 0 && hasProperties(element, {"thread-type", "max-threads"})) family = Family::libav;
    else if ((!std::strcmp(name, "vp8dec") || !std::strcmp(name, "vp9dec")) && hasProperties(element, {"threads"}))
        family = Family::libvpx;
    else return;
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCaps, new Tuned{element, family}, forget);
    // The pad keeps the probe after this reference goes.
    gst_object_unref(pad);
}

}  // namespace

bool decodesOnOneThread(int width, int height, double framesPerSecond) {
    // An unknown size gets automatic threads.
    if (width <= 0 || height <= 0) return false;
    const double rate = framesPerSecond > 0 ? framesPerSecond : 30;
    return double(width) * height * rate <= realTimeOnOneProcessor;
}

void tuneDecoderThreads(GstElement* playbin) { g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr); }

}  // namespace vorn
