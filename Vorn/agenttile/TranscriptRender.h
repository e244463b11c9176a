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

// The tile's views around the same transcript, `width` × `height` points: the session strip with
// the session's pill, the chip row (folder, branch, model, mode, links, pipeline), the transcript
// scrolled to its end, and the prompt field holding the session's last prompt as it is edited.
Result<Bitmap, std::string> renderTile(const std::string& jsonl, const std::string& sessionName, double width, double height,
                                       const std::string& home);
Result<void, std::string> renderTileFile(const std::string& transcriptPath, const std::string& pngPath, double width,
                                         const std::string& home);

}  // namespace vorn::TranscriptRender
