/*
 * Draws a session transcript into a bitmap or a PNG without a window. One path lays out the stream
 * view alone at the height it needs, up to a limit. The other builds a small tile of real widgets,
 * with tab strip, chips, scrolled stream and prompt field, and draws its layer tree. The file
 * functions read the transcript, name the session where needed, and write the picture. Failures
 * come back as error text that the callers pass on unchanged.
 */
#include "Vorn/agenttile/TranscriptRender.h"

#include <fstream>
#include <sstream>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/TextView.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::TranscriptRender {

Result<Bitmap, std::string> render(const std::string& jsonl, double width, const std::string& home) {
    // The height of 100 is only a start: the height drawn is read from the bounds after the
    // relayout.
    StreamView view(CGRect(0, 0, width, 100));
    view.home = home;
    view.items = AgentStream::withEditSummaries(AgentStream::itemsFromJSONL(jsonl, itemLimit));
    view.relayout();
    const CGRect b = view.bounds();
    constexpr double maxHeight = 30000;  // a picture cairo can hold
    // A stream 42000 high gives a picture 30000 high, and what lies beyond is left out without an
    // error.
    const double h = std::min(b.size.height, maxHeight);
    Bitmap bitmap(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(h)));
    if (!bitmap.isValid()) return unexpected(std::string("the transcript is too large to draw"));
    GraphicsContext ctx(bitmap, 1);
    ctx.setFillColor(toColor(Theme::palette().panel));
    ctx.fill(CGRect(0, 0, width, h));
    view.draw(ctx, CGRect(0, 0, width, h));
    return bitmap;
}

namespace {

// Flipped, so y counts from the top and the tile's parts can be placed downwards by adding heights
// and gaps.
struct Column : View {
    using View::View;
    bool isFlipped() const override { return true; }
};

// An unreadable path is an error, but an empty file is not: it gives an empty string.
Result<std::string, std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return unexpected("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Result<Bitmap, std::string> renderTile(const std::string& jsonl, const std::string& sessionName, double width, double height,
                                       const std::string& home) {
    constexpr double stripH = 26, chipH = 24, hailH = 64, gap = 6;
    // The four gaps are above the strip, below it, below the chips and under the prompt field. At
    // a height of 480 the stream gets 342: it spans 68 to 410, and the prompt field follows from
    // 410 to 474.
    const double streamH = height - stripH - chipH - hailH - 4 * gap;
    // The fixed parts take 138, so the least height accepted is 198. Written as a negation, the
    // test also refuses a height that is not a number.
    if (!(streamH >= 60)) return unexpected(std::string("the tile is too small to draw"));
    // The rows are parsed once and serve the title, the chips, the pipeline and the stream items
    // alike. Only the context gauge reads the raw text.
    const auto rows = AgentStream::shownRows(jsonl);
    auto column = View::make<Column>(CGRect(0, 0, width, height));
    column->setWantsLayer(true);
    column->layer()->backgroundColor = toColor(Theme::palette().panel);

    auto strip = View::make<SwitchStrip>(CGRect(gap, gap, width - 2 * gap, stripH));
    SwitchStrip::Pill pill;
    pill.key = "session";
    pill.name = UnicodeText::upper(AgentFeed::title(rows).value_or(sessionName));
    pill.state = "idle";
    strip->setPills({pill});

    auto chips = View::make<ChipRow>(CGRect(gap, gap + stripH + gap, width - 2 * gap, chipH));
    chips->home = home;
    chips->lastMeta = AgentStream::metaFromRows(rows);
    chips->cwd = chips->lastMeta.cwd.value_or("");
    chips->lastCtx = ContextGauge::fromTranscriptTail(jsonl);
    chips->rebuildChips();
    // Animations the row's own layer has gathered so far are dropped, so the still picture does
    // not catch them midway.
    chips->layer()->removeAllAnimations();
    chips->setPipeline(AgentPipeline::runs(rows));

    auto stream = std::make_shared<StreamView>(CGRect(0, 0, width - 2 * gap, 100));
    stream->home = home;
    stream->items = AgentStream::withEditSummaries(AgentStream::itemsFromRows(rows, itemLimit));
    std::vector<std::pair<std::string, std::optional<Date>>> texts;
    for (const auto& item : stream->items) texts.emplace_back(item.text, item.at);
    chips->setLinks(LinkFinder::harvest(texts));
    // The relayout comes before the scrolling below, which reads the stream's height to reach the
    // end of the transcript.
    stream->relayout();
    auto scroll = View::make<SwipeScrollView>(CGRect(gap, gap + stripH + gap + chipH + gap, width - 2 * gap, streamH));
    scroll->hasVerticalScroller = false;
    scroll->horizontalScrollElasticity = ScrollView::Elasticity::none;
    scroll->setDocumentView(stream);
    scroll->scrollTo({0, stream->frame().size.height});

    // The prompt field holds the last prompt of the session, being edited.
    auto hail = View::make<HailField>(CGRect(gap, height - gap - hailH, width - 2 * gap, hailH));
    hail->font = Font::system(14);
    hail->textColor = toColor(Theme::palette().text);
    hail->isBordered = false;
    hail->drawsBackground = true;
    hail->backgroundColor = toColor(Theme::palette().ground);
    hail->usesSingleLineMode = false;
    hail->maximumNumberOfLines = 0;
    hail->cell->wraps = true;
    hail->cell->isScrollable = false;
    // Each prompt overwrites the one before, so the last one stays. A transcript without prompts
    // leaves the field as it was made.
    for (const auto& item : stream->items)
        if (item.kind == AgentStream::Kind::hail) hail->setStringValue(item.text);

    for (const auto& v : std::vector<std::shared_ptr<View>>{strip, chips, scroll, hail}) column->addSubview(v);
    // The field takes the focus only after it has joined the column, and keeps it through the
    // drawing so that it is painted as being edited. It gives the focus up again before the views
    // go.
    hail->becomeFirstResponder();
    column->layoutSubtreeIfNeeded();
    Bitmap bitmap(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    if (!bitmap.isValid()) return unexpected(std::string("the tile is too large to draw"));
    GraphicsContext ctx(bitmap, 1);
    // Drawn once the pills have grown in (their arrival animates for 0.45 s).
    drawLayerTree(ctx, *column->layer(), currentMediaTime() + 1);
    hail->resignFirstResponder();
    return bitmap;
}

Result<void, std::string> renderTileFile(const std::string& transcriptPath, const std::string& pngPath, double width,
                                         const std::string& home) {
    const auto text = readAll(transcriptPath);
    if (!text) return unexpected(text.error());
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    // For "logs/run.jsonl" the name becomes "run" once the six characters of the ending are cut.
    std::string name = transcriptPath.substr(transcriptPath.rfind('/') + 1);
    if (name.ends_with(".jsonl")) name.resize(name.size() - 6);
    // The height is three quarters of the width but at least 480: a width of 600 gives 480 and a
    // width of 1000 gives 750. The name is shown only if the transcript has no title of its own.
    auto bitmap = renderTile(*text, name, width, std::max(480.0, width * 0.75), home);
    if (!bitmap) return unexpected(bitmap.error());
    return bitmap->writePNG(pngPath);
}

// Draws the stream alone, so no session name or tile height is needed. Nothing is written unless
// both reading and drawing succeed.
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
