#pragma once
// A transcript file drawn as the agent tile's transcript view draws it, into a PNG: for looking at a
// real transcript outside the tile, and for checking the view's drawing against real data.
#include <string>

#include "Platform/graphics/Bitmap.h"
#include "VornCore/Result.h"

namespace vorn::TranscriptRender {

inline constexpr std::size_t itemLimit = 160;

// The transcript's last items at `width` points, on the palette's panel colour.
Result<Bitmap, std::string> render(const std::string& jsonl, double width, const std::string& home);
Result<void, std::string> renderFile(const std::string& transcriptPath, const std::string& pngPath, double width,
                                     const std::string& home);

}  // namespace vorn::TranscriptRender
