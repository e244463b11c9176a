#include "Vorn/agenttile/TranscriptRender.h"

#include <fstream>
#include <sstream>

#include "Platform/graphics/GraphicsContext.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn::TranscriptRender {

Result<Bitmap, std::string> render(const std::string& jsonl, double width, const std::string& home) {
    StreamView view(CGRect(0, 0, width, 100));
    view.home = home;
    view.items = AgentStream::withEditSummaries(AgentStream::itemsFromJSONL(jsonl, itemLimit));
    view.relayout();
    const CGRect b = view.bounds();
    constexpr double maxHeight = 30000;  // a picture cairo can hold
    const double h = std::min(b.size.height, maxHeight);
    Bitmap bitmap(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(h)));
    if (!bitmap.isValid()) return unexpected(std::string("the transcript is too large to draw"));
    GraphicsContext ctx(bitmap, 1);
    ctx.setFillColor(toColor(Theme::palette().panel));
    ctx.fill(CGRect(0, 0, width, h));
    view.draw(ctx, CGRect(0, 0, width, h));
    return bitmap;
}

Result<void, std::string> renderFile(const std::string& transcriptPath, const std::string& pngPath, double width,
                                     const std::string& home) {
    std::ifstream in(transcriptPath, std::ios::binary);
    if (!in) return unexpected("cannot read " + transcriptPath);
    std::stringstream text;
    text << in.rdbuf();
    auto bitmap = render(text.str(), width, home);
    if (!bitmap) return unexpected(bitmap.error());
    return bitmap->writePNG(pngPath);
}

}  // namespace vorn::TranscriptRender
