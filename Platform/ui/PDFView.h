#pragma once
// A view of a PDF document (PDFKit's PDFView) drawn with poppler: the pages one below the other
// (single page continuous), scaled to the view's width when `autoScales`, scrolled by the wheel.
#include <memory>
#include <optional>
#include <string>

#include "Platform/graphics/Color.h"
#include "Platform/ui/View.h"
#include "VornCore/Result.h"

namespace vorn {

class PDFView : public View {
public:
    explicit PDFView(CGRect frame = {});
    ~PDFView() override;

    bool autoScales = true;
    Color backgroundColor = Color::black();

    // Loads the document at the path; the refusal says why (not a PDF, locked, unreadable).
    Result<void, std::string> setDocument(const std::string& path);
    bool hasDocument() const;
    int pageCount() const;
    const std::string& documentPath() const { return path_; }
    double scrollOffset() const { return scroll_; }

    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void scrollWheel(const Event& e) override;

private:
    struct Document;
    double scale(double pageWidth) const;
    double contentHeight() const;
    std::unique_ptr<Document> document_;
    std::string path_;
    double scroll_ = 0;
};

}  // namespace vorn
