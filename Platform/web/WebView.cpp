#include "Platform/web/WebView.h"

#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/files/Paths.h"
#include "Platform/net/CookieJar.h"
#include "Platform/net/URLSession.h"
#include "Platform/web/PageText.h"
#include "Platform/web/PlayerProgram.h"
#include "Platform/web/TextPage.h"

namespace vorn {

namespace {

std::vector<WebView*>& registry() {
    static std::vector<WebView*> views;
    return views;
}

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

std::shared_ptr<CookieJar> WebView::cookies() {
    if (!cookies_) {
        cookies_ = dataStoreIdentifier.empty()
                       ? CookieJar::inMemory()
                       : CookieJar::inFile(Paths::join(Paths::appSupport(), "WebsiteData/" + dataStoreIdentifier + "/cookies"));
    }
    return cookies_;
}

void WebView::shareWebsiteData(WebView& other) {
    dataStoreIdentifier = other.dataStoreIdentifier;
    cookies_ = other.cookies();
}

void WebView::load(const std::string& url, double timeoutSeconds) {
    baseURL_ = url;
    html_.reset();
    timeout_ = timeoutSeconds;
    loaded_ = false;
    uint64_t generation = ++generation_;
    URLRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    if (!customUserAgent.empty()) request.headers["User-Agent"] = customUserAgent;
    request.cookies = cookies();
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
    if (!program) program = std::make_unique<TextPage>(html);
    program_ = std::move(program);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    baseURL_ = baseURL;
    html_ = html;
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

void WebView::reload() {
    if (html_) {
        std::string html = *html_;
        loadHTMLString(html, baseURL_);
    } else if (!baseURL_.empty()) {
        std::string url = baseURL_;
        load(url, timeout_);
    }
}

bool WebView::clickLink(size_t index) {
    auto* page = dynamic_cast<TextPage*>(program_.get());
    if (!page || index >= page->page().links.size()) return false;
    const PageText::Link link = page->page().links[index];
    std::string url = PageText::resolve(baseURL_, link.href);
    if (url.empty()) return false;
    if (!link.newWindow) {
        load(url, timeout_);
        return true;
    }
    if (!createWebView) return false;
    auto opened = createWebView(*this, url);
    if (!opened) return false;
    opened->load(url, timeout_);
    return true;
}

void WebView::pageClosesItself() {
    // A copy: the delegate may let go of this view.
    if (auto delegate = webViewDidClose) delegate(*this);
}

void WebView::terminateContentProcess() {
    // Whatever the page was doing is gone: its program, its pending load, what it showed.
    program_.reset();
    loaded_ = false;
    ++generation_;
    setNeedsDisplay();
    if (auto delegate = webContentProcessDidTerminate) delegate();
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
    if (dynamic_cast<TextPage*>(program_.get())) {
        // A page reads from the top: the title, its text, then its links, as far as the view reaches.
        double y = b.height() - 16;
        bool first = true;
        for (const auto& line : program_->shown()) {
            bool title = first && !static_cast<TextPage*>(program_.get())->page().title.empty();
            bool link = line.rfind("\u2192 ", 0) == 0;
            double size = title ? 20 : 14;
            y -= size + 10;
            if (y < 0) break;
            Color colour = link ? Color::rgb255(120, 180, 255) : Color::white(title ? 0.95 : 0.8);
            drawText(ctx, AttributedString(line, TextAttributes{Font::system(size, title ? Font::Weight::semibold : Font::Weight::regular), colour}),
                     CGRect(20, y, std::max(0.0, b.width() - 40), size + 8), TextLayout::Options{});
            first = false;
        }
        return;
    }
    double y = b.height() / 2 - 20;
    for (const auto& line : program_->shown()) {
        TextLayout::Options options;
        drawText(ctx, AttributedString(line, TextAttributes{Font::system(16, Font::Weight::semibold), Color::white(0.9)}),
                 CGRect(16, y, std::max(0.0, b.width() - 32), 24), options);
        y += 26;
    }
}

}  // namespace vorn
