/*
 * Decodes a TIFF held in memory into a cairo-ready Image, going through libtiff's client interface
 * instead of a file. decode() checks the signature, opens the bytes through a cursor that the
 * callbacks share, limits the size before allocating, and then repacks libtiff's pixels into a
 * bitmap. The Source and the string behind it must outlive the open handle, which is closed before
 * the repacking.
 */
#include "Platform/graphics/TiffImage.h"

#include <cairo.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vorn::TiffImage {

namespace {

// The same bounds as the other decoders: a header of a few bytes can claim any size.
constexpr uint32_t kMaxSide = 16384;
// Bites well before two full sides: 16384 × 16384 is over 268 million pixels, while 8000 × 5000 is
// just allowed and needs 160 MB of raster.
constexpr uint64_t kMaxPixels = 40'000'000;

// libtiff reads through these from the bytes in memory; nothing is ever written.
struct Source {
    const std::string* bytes;
    toff_t at = 0;
};

tmsize_t readBytes(thandle_t h, void* buffer, tmsize_t size) {
    auto* s = static_cast<Source*>(h);
    // A read that crosses the end is cut short, and one at or past it returns 0: with 10 bytes and
    // the cursor at 8, asking for 4 gives 2.
    if (size <= 0 || s->at >= s->bytes->size()) return 0;
    const tmsize_t n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), s->bytes->size() - s->at));
    std::memcpy(buffer, s->bytes->data() + s->at, static_cast<size_t>(n));
    s->at += static_cast<toff_t>(n);
    return n;
}
tmsize_t writeBytes(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekTo(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(h);
    const toff_t size = s->bytes->size();
    toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? size : 0;
    // Offsets come from the file itself: one past every sensible end is refused, not wrapped.
    if (offset > (toff_t(1) << 62) || base + offset > size + (toff_t(1) << 32)) return static_cast<toff_t>(-1);
    // The cursor may rest past the end; readBytes() then returns 0.
    s->at = base + offset;
    return s->at;
}
int closeSource(thandle_t) { return 0; }
toff_t sizeOf(thandle_t h) { return static_cast<Source*>(h)->bytes->size(); }
// Refusing to map makes libtiff use the read and seek callbacks.
int mapNone(thandle_t, void**, toff_t*) { return 0; }
void unmapNone(thandle_t, void*, toff_t) {}

// libtiff's messages go to standard error by default; a damaged picture is our caller's refusal.
void silenceOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The handlers are process-wide, so this silences other users of libtiff too.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

}  // namespace

bool looksLikeTIFF(const std::string& b) {
    if (b.size() < 4) return false;
    return (b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43));
}

Result<Image, std::string> decode(const std::string& bytes) {
    if (!looksLikeTIFF(bytes)) return unexpected(std::string("not a TIFF picture"));
    silenceOnce();
    Source source{&bytes};
    TIFF* tif = TIFFClientOpen("pasteboard", "rm", &source, readBytes, writeBytes, seekTo, closeSource, sizeOf,
                               mapNone, unmapNone);
    if (!tif) return unexpected(std::string("the TIFF picture does not open"));
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // A missing tag leaves 0 and is refused here; the product is taken in 64 bits, so it cannot
    // wrap.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels) {
        TIFFClose(tif);
        return unexpected(std::string("the TIFF picture is empty or too large"));
    }
    std::vector<uint32_t> raster(size_t(w) * h);
    const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    if (!ok) return unexpected(std::string("the TIFF picture does not decode"));
    Bitmap bitmap{static_cast<int>(w), static_cast<int>(h)};
    if (!bitmap.isValid()) return unexpected(std::string("no memory for the TIFF picture"));
    cairo_surface_t* surface = bitmap.surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // libtiff hands back premultiplied samples, as cairo keeps them.
    for (uint32_t y = 0; y < h; ++y) {
        // cairo's rows may be padded, so they are stepped by stride; the raster is packed at w
        // pixels a row.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = raster[size_t(y) * w + x];
            // libtiff keeps red in the lowest byte, cairo blue: opaque red goes from 0xFF0000FF to
            // 0xFFFF0000.
            row[x] = (TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
        }
    }
    cairo_surface_mark_dirty(surface);
    return Image(std::move(bitmap));
}

}  // namespace vorn::TiffImage
