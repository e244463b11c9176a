/*
 * Draws the pages of a PDF stacked with an even gap and keeps a scroll offset into that stack.
 * `contentHeight` and `draw` walk the pages with the same scale and gap arithmetic, so they must
 * change together or the wheel's limit no longer matches what is drawn.
 */
#include "Platform/ui/PDFView.h"

#include <poppler.h>

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"

namespace vorn {

namespace {
constexpr double kGap = 10;
}

struct PDFView::Document {
    PopplerDocument* doc = nullptr;
    ~Document() {
        if (doc) g_object_unref(doc);
    }
};

PDFView::PDFView(CGRect frame) : View(frame) {}
// Defined here because destroying `document_` needs the complete `Document` type.
PDFView::~PDFView() = default;

Result<void, std::string> PDFView::setDocument(const std::string& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        std::string text = error ? error->message : "not a file path";
        if (error) g_error_free(error);
        return tl::unexpected(text);
    }
    PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!doc) {
        std::string text = error ? error->message : "not a PDF document";
        if (error) g_error_free(error);
        return tl::unexpected(text);
    }
    // Reached only after a successful load, so a refusal leaves the earlier document, path and
    // offset in place. The new holder takes over the reference and releases it when destroyed.
    document_ = std::make_unique<Document>();
    document_->doc = doc;
    path_ = path;
    scroll_ = 0;
    setNeedsDisplay();
    return {};
}

bool PDFView::hasDocument() const { return document_ != nullptr; }

int PDFView::pageCount() const { return document_ ? poppler_document_get_n_pages(document_->doc) : 0; }

double PDFView::scale(double pageWidth) const {
    if (!autoScales || pageWidth <= 0) return 1;
    // A page 612 wide in a view 632 wide gets (632 - 20) / 612 = 1. The floor keeps the scale
    // positive when the view is narrower than its margins.
    return std::max(0.05, (bounds().width() - 2 * kGap) / pageWidth);
}

double PDFView::contentHeight() const {
    // Two pages 100 high after scaling give 10 + 110 + 110 = 230.
    double h = kGap;
    for (int i = 0; i < pageCount(); ++i) {
        PopplerPage* page = poppler_document_get_page(document_->doc, i);
        if (!page) continue;
        double w = 0, ph = 0;
        poppler_page_get_size(page, &w, &ph);
        h += ph * scale(w) + kGap;
        g_object_unref(page);
    }
    return h;
}

void PDFView::draw(GraphicsContext& ctx, const CGRect&) {
    const CGRect b = bounds();
    ctx.setFillColor(backgroundColor);
    ctx.fill(b);
    if (!document_) return;
    double y = kGap - scroll_;
    for (int i = 0; i < pageCount() && y < b.height(); ++i) {
        PopplerPage* page = poppler_document_get_page(document_->doc, i);
        if (!page) continue;
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        const double s = scale(w);
        // Pages above the view are not rendered but are still measured, since later positions
        // depend on their heights.
        if (y + h * s > 0) {
            const CGRect paper(kGap, y, w * s, h * s);
            ctx.setFillColor(Color::white());
            ctx.fill(paper);
            cairo_t* cr = ctx.cairo();
            // Saved and restored so one page's offset and scale do not carry over to the next.
            cairo_save(cr);
            cairo_translate(cr, paper.minX(), paper.minY());
            cairo_scale(cr, s, s);
            poppler_page_render(page, cr);
            cairo_restore(cr);
        }
        y += h * s + kGap;
        g_object_unref(page);
    }
}

void PDFView::scrollWheel(const Event& e) {
    const double delta = e.scrollingDeltaY != 0 ? e.scrollingDeltaY : e.deltaY;
    // Content 230 high in a view of 100 allows offsets from 0 to 130; content that fits allows
    // only 0.
    scroll_ = std::clamp(scroll_ - delta, 0.0, std::max(0.0, contentHeight() - bounds().height()));
    setNeedsDisplay();
}

}  // namespace vorn
