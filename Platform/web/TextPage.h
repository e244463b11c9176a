#pragma once
// The program of a fetched page without a program of its own: it shows the page's title, text blocks
// and links (a link opening a new window marked "↗"), and tells a driver what it holds.
#include <string>
#include <vector>

#include "Platform/web/PageText.h"
#include "Platform/web/WebView.h"

namespace vorn {

class TextPage final : public PageProgram {
public:
    explicit TextPage(const std::string& html) : page_(PageText::read(html)) {}
    void started(WebView&) override {}
    void evaluate(WebView&, const std::string&) override {}
    std::vector<std::string> shown() const override;
    nlohmann::json drive(WebView& view, const nlohmann::json& request) override;
    const PageText::Page& page() const { return page_; }

private:
    PageText::Page page_;
};

}  // namespace vorn
