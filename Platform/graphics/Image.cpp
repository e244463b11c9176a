#include "Platform/graphics/Image.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include <libheif/heif.h>
#include <mutex>
#include <webp/decode.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/graphics/ExifOrientation.h"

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
    // The decoder takes any run of FF fill bytes before the start-of-image marker, as before every
    // other marker: FF FF FF D8 is a JPEG to it.
    if (at(0) != 0xFF) return true;  // not a JPEG
    size_t i = 1;
    while (at(i) == 0xFF) ++i;
    if (at(i) != 0xD8) return true;
    i += 1;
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

bool fits(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

std::string tooLarge(long long w, long long h) { return "image is too large: " + std::to_string(w) + "×" + std::to_string(h); }

// Rows of straight (not premultiplied) R, G, B, A bytes into a premultiplied bitmap.
Bitmap fromRGBA(const unsigned char* rgba, int w, int h, std::size_t srcStride) {
    Bitmap bmp(w, h);
    cairo_surface_flush(bmp.surface());
    unsigned char* dst = cairo_image_surface_get_data(bmp.surface());
    int stride = cairo_image_surface_get_stride(bmp.surface());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        const unsigned char* src = rgba + static_cast<size_t>(y) * srcStride;
        for (int x = 0; x < w; ++x) {
            uint32_t a = src[x * 4 + 3];
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pm(src[x * 4]) << 16) | (pm(src[x * 4 + 1]) << 8) | pm(src[x * 4 + 2]);
        }
    }
    cairo_surface_mark_dirty(bmp.surface());
    return bmp;
}

bool isWebP(const std::string& bytes) {
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
}

bool isHeif(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(4, 4, "ftyp") != 0) return false;
    const auto kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

Result<Image, std::string> decodeWebP(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int w = 0, h = 0;
    if (!WebPGetInfo(data, bytes.size(), &w, &h)) return unexpected(std::string("not a valid WebP image"));
    if (!fits(w, h)) return unexpected(tooLarge(w, h));
    uint8_t* rgba = WebPDecodeRGBA(data, bytes.size(), &w, &h);
    if (!rgba) return unexpected(std::string("WebP image could not be decoded (an animation, or damaged)"));
    Bitmap bmp = fromRGBA(rgba, w, h, static_cast<size_t>(w) * 4);
    WebPFree(rgba);
    return Image(bmp, 1);
}

// The primary picture of a HEIF file (HEIC photos), turned upright as the file's own transforms say.
struct HeifContext {
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HeifContext() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (ctx) heif_context_free(ctx);
    }
};

Result<Image, std::string> decodeHeif(const std::string& bytes, bool sizeOnly, CGSize* size) {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    HeifContext h;
    h.ctx = heif_context_alloc();
    if (!h.ctx) return unexpected(std::string("HEIF image could not be read"));
    heif_context_set_maximum_image_size_limit(h.ctx, kMaxSide);
    heif_error err = heif_context_read_from_memory_without_copy(h.ctx, bytes.data(), bytes.size(), nullptr);
    if (err.code != heif_error_Ok) return unexpected(std::string("not a readable HEIF image: ") + err.message);
    err = heif_context_get_primary_image_handle(h.ctx, &h.handle);
    if (err.code != heif_error_Ok) return unexpected(std::string("HEIF image has no picture: ") + err.message);
    const int w = heif_image_handle_get_width(h.handle), ht = heif_image_handle_get_height(h.handle);
    if (!fits(w, ht)) return unexpected(tooLarge(w, ht));
    if (sizeOnly) {
        *size = CGSize{double(w), double(ht)};
        return Image();
    }
    err = heif_decode_image(h.handle, &h.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (err.code != heif_error_Ok) return unexpected(std::string("HEIF image could not be decoded: ") + err.message);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
    const int pw = heif_image_get_width(h.image, heif_channel_interleaved), ph = heif_image_get_height(h.image, heif_channel_interleaved);
    if (!plane || stride < pw * 4 || !fits(pw, ph)) return unexpected(std::string("HEIF image could not be decoded"));
    return Image(fromRGBA(plane, pw, ph, static_cast<size_t>(stride)), 1);
}
}  // namespace

Image::Image(Bitmap pixels, double scale) : pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1) {}

CGSize Image::size() const { return {pixels_.width() / scale_, pixels_.height() / scale_}; }

Result<Image, std::string> Image::decode(const std::string& bytes) {
    if (bytes.empty()) return unexpected(std::string("image data is empty"));
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return unexpected(std::string("image data is too large"));
    if (isWebP(bytes)) return decodeWebP(bytes);
    if (isHeif(bytes)) return decodeHeif(bytes, false, nullptr);
    // Checked before the decoder reads any header: it builds tables as it meets them.
    if (!jpegHuffmanTablesFit(bytes)) return unexpected(std::string("not a valid JPEG image: a Huffman table is too long"));
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &n))
        return unexpected(std::string("not a PNG, JPEG, GIF, WebP or HEIC image: ") + stbi_failure_reason());
    if (!fits(w, h)) return unexpected(tooLarge(w, h));
    stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &n, 4);
    if (!rgba) return unexpected(std::string("image could not be decoded: ") + stbi_failure_reason());
    Image image(fromRGBA(rgba, w, h, static_cast<size_t>(w) * 4), 1);
    stbi_image_free(rgba);
    // A camera's portrait photo is stored sideways with an orientation saying how to turn it.
    const int orientation = ExifOrientation::read(bytes);
    return orientation == 1 ? image : image.oriented(orientation);
}

std::optional<CGSize> Image::pixelSize(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    if (isWebP(bytes)) {
        int w = 0, h = 0;
        if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &w, &h) || !fits(w, h)) return std::nullopt;
        return CGSize{double(w), double(h)};
    }
    if (isHeif(bytes)) {
        CGSize size;
        if (!decodeHeif(bytes, true, &size)) return std::nullopt;
        return size;
    }
    if (!jpegHuffmanTablesFit(bytes)) return std::nullopt;
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &n) || !fits(w, h))
        return std::nullopt;
    if (ExifOrientation::swapsSides(ExifOrientation::read(bytes))) std::swap(w, h);
    return CGSize{double(w), double(h)};
}

std::optional<CGSize> Image::pixelSizeOfFile(const std::string& path) {
    auto file = ReadOnlyFile::at(path);
    if (!file || !file->isRegular()) return std::nullopt;
    // The header sits in the first bytes; the whole file is read only when it is not there.
    std::string head;
    file->readAt(0, 1 << 20, head);
    if (auto size = pixelSize(head)) return size;
    if (head.size() < (1u << 20)) return std::nullopt;
    auto whole = readWholeFile(path);
    return whole ? pixelSize(*whole) : std::nullopt;
}

Image Image::oriented(int orientation) const {
    if (orientation < 2 || orientation > 8 || !isValid()) return *this;
    const int w = pixels_.width(), h = pixels_.height();
    const bool swap = ExifOrientation::swapsSides(orientation);
    Bitmap out(swap ? h : w, swap ? w : h);
    const auto t = ExifOrientation::turn(orientation, w, h);
    cairo_t* cr = cairo_create(out.surface());
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, pixels_.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Image(out, scale_);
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
