#include "Platform/web/WebView.h"

#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/net/URLSession.h"
#include "Platform/web/PlayerProgram.h"

namespace vorn {

namespace {

std::vector<WebView*>& registry() {
    static std::vector<WebView*> views;
    return views;
}

// The title of a page without a program of its own.
class PlainPage final : public PageProgram {
public:
    explicit PlainPage(const std::string& html) {
        size_t open = html.find("<title>"), close = html.find("</title>");
        if (open != std::string::npos && close != std::string::npos && close > open) title_ = html.substr(open + 7, close - open - 7);
    }
    void started(WebView&) override {}
    void evaluate(WebView&, const std::string&) override {}
    std::vector<std::string> shown() const override { return {title_}; }
    nlohmann::json drive(WebView&, const nlohmann::json&) override { return {{"title", title_}}; }

private:
    std::string title_;
};

}  // namespace

WebView::WebView(CGRect frame, RunLoop& loop, URLSession* session)
    : View(frame), loop_(loop), session_(session) {
    registry().push_back(this);
}

WebView::~WebView() {
    auto& views = registry();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

std::vector<WebView*> WebView::all() { return registry(); }

void WebView::load(const std::string& url, double timeoutSeconds) {
    baseURL_ = url;
    loaded_ = false;
    uint64_t generation = ++generation_;
    URLRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    if (!customUserAgent.empty()) request.headers["User-Agent"] = customUserAgent;
    std::weak_ptr<bool> alive = alive_;
    auto poster = loop_.poster();
    URLSession& session = session_ ? *session_ : URLSession::shared();
    session.dataTask(std::move(request), [this, alive, poster, generation](URLTaskResult result) {
        poster.post([this, alive, generation, result = std::move(result)] {
            if (alive.expired() || generation != generation_) return;
            if (!result.response) {
                if (didFail) didFail(result.error ? result.error->description : std::string("no answer"));
                return;
            }
            show(result.response->body);
            loaded_ = true;
            program_->started(*this);
            setNeedsDisplay();
            if (didFinish) didFinish();
        });
    });
}

void WebView::show(const std::string& html) {
    std::unique_ptr<PageProgram> program = PlayerProgram::fromPage(html);
    if (!program) program = std::make_unique<PlainPage>(html);
    program_ = std::move(program);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    baseURL_ = baseURL;
    loaded_ = false;
    uint64_t generation = ++generation_;
    show(html);
    std::weak_ptr<bool> alive = alive_;
    // Loading finishes on a later turn, as a real load would.
    loop_.post([this, alive, generation] {
        if (alive.expired() || generation != generation_) return;
        loaded_ = true;
        program_->started(*this);
        setNeedsDisplay();
        if (didFinish) didFinish();
    });
}

void WebView::evaluateJavaScript(const std::string& script) {
    evaluated_.push_back(script);
    if (loaded_ && program_) program_->evaluate(*this, script);
}

void WebView::addScriptMessageHandler(const std::string& name, MessageHandler handler) { handlers_[name] = std::move(handler); }

void WebView::removeAllScriptMessageHandlers() { handlers_.clear(); }

void WebView::postScriptMessage(const std::string& name, const nlohmann::json& body, const ScriptMessageOrigin& origin) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;  // the page has no such handler to post to
    auto handler = it->second;
    handler(body, origin);
}

ScriptMessageOrigin WebView::originOf(const std::string& url) {
    ScriptMessageOrigin origin;
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return origin;
    origin.scheme = url.substr(0, scheme);
    size_t start = scheme + 3, end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (size_t colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
        origin.port = std::atoi(host.c_str() + colon + 1);
        host = host.substr(0, colon);
    }
    origin.host = host;
    return origin;
}

void WebView::draw(GraphicsContext& ctx, const CGRect& dirtyRect) {
    (void)dirtyRect;
    CGRect b = bounds();
    if (drawsBackground) {
        ctx.setFillColor(Color::rgb255(5, 12, 20));
        ctx.fill(b);
    }
    if (!program_) return;
    double y = b.height() / 2 - 20;
    for (const auto& line : program_->shown()) {
        TextLayout::Options options;
        drawText(ctx, AttributedString(line, TextAttributes{Font::system(16, Font::Weight::semibold), Color::white(0.9)}),
                 CGRect(16, y, std::max(0.0, b.width() - 32), 24), options);
        y += 26;
    }
}

}  // namespace vorn
