#include "Platform/graphics/Image.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "Platform/files/AtomicFile.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace vorn {

namespace {
// Larger images are refused rather than allocated: no image of the desk comes near this. The pixel
// count is bounded too (above an 8K picture), since a header of a few bytes can claim two long sides
// and the decoder would allocate and clear several buffers of that size before it finds no data.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 40'000'000;

// The JPEG decoder builds each Huffman table into 257 entries without checking that the table's
// sixteen code counts add up to at most 256, so a damaged table writes past its end. Walk the marker
// segments the way the decoder reads them (including tables defined between progressive scans) and
// refuse a file with such a table before decoding it.
bool jpegHuffmanTablesFit(const std::string& bytes) {
    auto at = [&bytes](size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    if (at(0) != 0xFF || at(1) != 0xD8) return true;  // not a JPEG
    size_t i = 2;
    while (i + 1 < bytes.size()) {
        if (at(i) != 0xFF) { ++i; continue; }  // entropy-coded data between markers
        unsigned marker = at(i + 1);
        if (marker == 0xFF) { ++i; continue; }  // fill byte
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;  // a stuffed byte or a marker without a length
            continue;
        }
        if (marker == 0xD9) return true;  // end of image
        size_t length = (at(i + 2) << 8) | at(i + 3);
        if (marker == 0xC4) {
            long remaining = static_cast<long>(length) - 2;
            size_t p = i + 4;
            while (remaining > 0) {
                unsigned count = 0;
                for (size_t k = 1; k <= 16; ++k) count += at(p + k);
                if (count > 256) return false;
                p += 17 + count;
                remaining -= 17 + static_cast<long>(count);
            }
            if (remaining != 0) return true;  // the decoder refuses this segment itself
        }
        i += 2 + length;
    }
    return true;
}
}

Image::Image(Bitmap pixels, double scale) : pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1) {}

CGSize Image::size() const { return {pixels_.width() / scale_, pixels_.height() / scale_}; }

Result<Image, std::string> Image::decode(const std::string& bytes) {
    if (bytes.empty()) return unexpected(std::string("image data is empty"));
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return unexpected(std::string("image data is too large"));
    // Checked before the decoder reads any header: it builds tables as it meets them.
    if (!jpegHuffmanTablesFit(bytes)) return unexpected(std::string("not a valid JPEG image: a Huffman table is too long"));
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &n))
        return unexpected(std::string("not a PNG, JPEG or GIF image: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels)
        return unexpected("image is too large: " + std::to_string(w) + "×" + std::to_string(h));
    stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &n, 4);
    if (!rgba) return unexpected(std::string("image could not be decoded: ") + stbi_failure_reason());
    Bitmap bmp(w, h);
    cairo_surface_flush(bmp.surface());
    unsigned char* dst = cairo_image_surface_get_data(bmp.surface());
    int stride = cairo_image_surface_get_stride(bmp.surface());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        const stbi_uc* src = rgba + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t a = src[x * 4 + 3];
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pm(src[x * 4]) << 16) | (pm(src[x * 4 + 1]) << 8) | pm(src[x * 4 + 2]);
        }
    }
    cairo_surface_mark_dirty(bmp.surface());
    stbi_image_free(rgba);
    return Image(bmp, 1);
}

Result<Image, std::string> Image::load(const std::string& path) {
    auto bytes = readWholeFile(path);
    if (!bytes) return unexpected(bytes.error());
    auto img = decode(*bytes);
    if (!img) return unexpected(path + ": " + img.error());
    return img;
}

Image Image::scaled(CGSize size, double scale) const {
    if (scale <= 0) scale = 1;
    int w = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    Bitmap out(w, h);
    if (isValid()) {
        cairo_t* cr = cairo_create(out.surface());
        cairo_scale(cr, static_cast<double>(w) / pixels_.width(), static_cast<double>(h) / pixels_.height());
        cairo_set_source_surface(cr, pixels_.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return Image(out, scale);
}

}  // namespace vorn
