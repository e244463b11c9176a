#pragma once
// Staged attachments as values: a file's kind by its extension, the outbox copy's name, the size
// bound and the chip titles of the staged strip. Pure.
#include <cstdint>
#include <string>
#include <string_view>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn::Attachments {

inline constexpr std::uint64_t maxBytes = 104857600;  // 100 MiB per staged file

MessagesProvider::Media::Kind kindOf(std::string_view path);
// "<uuid>.<ext>" with the source's extension as written ("<uuid>." without one).
std::string outboxName(std::string_view uuid, std::string_view sourcePath);
// The last path component.
std::string fileName(std::string_view path);
// "🖼 attachment 2  ✕" ("🎞 " for a video).
std::string chipTitle(std::string_view path, std::size_t index);

}  // namespace vorn::Attachments
