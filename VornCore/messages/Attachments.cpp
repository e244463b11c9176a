/*
 * Derives an attachment's kind, outbox name and chip title from its path alone, without opening
 * the file. extension does the cutting for kindOf and outboxName, and chipTitle asks kindOf which
 * sign to show.
 */
#include "VornCore/messages/Attachments.h"

#include <algorithm>
#include <array>

#include "VornCore/text/UnicodeText.h"

namespace vorn::Attachments {

namespace {

// Looks at the last path component, so a dot in a folder's name does not count. "a.tar.gz" gives
// "gz"; ".profile" and "name" give an empty view. The result points into `path` and must not
// outlive it.
std::string_view extension(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

MessagesProvider::Media::Kind kindOf(std::string_view path) {
    using Kind = MessagesProvider::Media::Kind;
    static constexpr std::array<std::string_view, 12> images = {"png", "jpg", "jpeg", "gif", "heic", "heif",
                                                                "webp", "tif", "tiff", "bmp", "ico", "svg"};
    static constexpr std::array<std::string_view, 9> videos = {"mp4", "mov", "m4v", "avi", "mkv", "webm", "3gp", "mpg", "mpeg"};
    static constexpr std::array<std::string_view, 10> audio = {"mp3", "m4a", "aac", "wav", "aif", "aiff", "caf", "flac", "ogg", "opus"};
    // The lists are in lower case, so "PNG" matches after lowering. An unknown or empty extension
    // falls through to file.
    const std::string ext = UnicodeText::lower(extension(path));
    auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), ext) != list.end(); };
    if (in(images)) return Kind::image;
    if (in(videos)) return Kind::video;
    if (in(audio)) return Kind::audio;
    return Kind::file;
}

std::string outboxName(std::string_view uuid, std::string_view sourcePath) {
    return std::string(uuid) + "." + std::string(extension(sourcePath));
}

std::string fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// `index` counts from 0, the title from 1. Kinds other than video share the picture sign.
std::string chipTitle(std::string_view path, std::size_t index) {
    const bool video = kindOf(path) == MessagesProvider::Media::Kind::video;
    return std::string(video ? "\U0001F39E " : "\U0001F5BC ") + "attachment " + std::to_string(index + 1) + "  \u2715";
}

}  // namespace vorn::Attachments
