#pragma once
// The viewer page's program, standing in for the scripts of "vorn://app/index.html": it defines
// Vorn.render and Vorn.theme, posts `ready` once loaded, lays the document out as blocks (markdown,
// HTML, diffs, JSON, tables, pictures loaded from vorn://doc/, code with line numbers) in the theme's
// colours, turns link clicks into `follow` and `external` messages, scrolls to a fragment and keeps
// its place when a document is painted again.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Image.h"
#include "Platform/web/WebView.h"
#include "VornCore/documents/PageBlocks.h"

namespace vorn {

class ViewerPage final : public PageProgram {
public:
    // Makes this program answer the viewer page in every web view.
    static void install();

    void started(WebView& view) override;
    void evaluate(WebView& view, const std::string& script) override;
    std::optional<std::string> evaluateChecked(WebView& view, const std::string& script) override;
    std::vector<std::string> shown() const override;
    nlohmann::json drive(WebView& view, const nlohmann::json& request) override;
    bool draw(WebView& view, GraphicsContext& ctx, const CGRect& bounds) override;
    std::optional<bool> clickLink(WebView& view, size_t index) override;
    void scroll(WebView& view, double delta) override;

    const PageBlocks::Document& document() const { return doc_; }
    const nlohmann::json& payload() const { return payload_; }
    double scrollOffset() const { return scroll_; }
    const std::map<std::string, Color>& colours() const { return colours_; }

private:
    void render(WebView& view, const nlohmann::json& payload);
    void loadPictures(WebView& view);
    // Block tops and heights for a width (cached until the document or width changes).
    void layOut(double width);
    Color colour(const std::string& name, Color fallback) const;

    nlohmann::json payload_;
    PageBlocks::Document doc_;
    std::map<std::string, Color> colours_;
    std::map<std::string, std::optional<Image>> pictures_;  // none: could not be shown
    std::vector<double> tops_, heights_;
    double laidWidth_ = -1;
    double scroll_ = 0;
    std::optional<std::string> pendingFragment_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
