// The web view's pages in the web engine: making the engine's page, drawing its frames, and passing
// it the user's input.
#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/OpenPanel.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TrackingArea.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowPlacement.h"
#include "Platform/ui/WindowServerLink.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebEngine.h"
#include "Platform/web/WebView.h"
#include "VornCore/web/PageCursor.h"

namespace vorn {

namespace {

int engineModifiers(uint64_t flags) {
    int bits = 0;
    if (flags & (1 << 19)) bits |= 1;
    if (flags & (1 << 18)) bits |= 2;
    if (flags & (1 << 20)) bits |= 4;
    if (flags & (1 << 17)) bits |= 8;
    return bits;
}

}  // namespace

bool WebView::useEngine() {
    if (enginePage_) return true;
    if (!WebEngine::enabled()) return false;
    // A persistent store is a profile of its own; views without one share a profile and get a
    // browser context each.
    const std::string folder = dataStoreIdentifier.empty() ? Paths::join(Paths::caches(), "WebEngine")
                                                           : Paths::join(Paths::appSupport(), "WebsiteData/" + dataStoreIdentifier);
    auto engine = WebEngine::forProfile(folder, mediaPlaysWithoutUserAction(), loop_);
    engineMissing_ = !engine;
    if (!engine) return false;
    makeEnginePage(engine, {});
    return true;
}

void WebView::makeEnginePage(std::shared_ptr<WebEngine> engine, const std::string& targetId) {
    EnginePage::Settings settings{customUserAgent, dataStoreIdentifier.empty() && targetId.empty(), targetId, localNetworkAccess};
    EnginePage::Delegate delegate;
    std::weak_ptr<bool> alive = alive_;
    delegate.pictureChanged = [this, alive] {
        if (alive.expired()) return;
        updateShown();
        setNeedsDisplay();
    };
    delegate.finished = [this, alive] {
        if (alive.expired()) return;
        loaded_ = true;
        // A view on screen asks for the page's frames at its next drawing.
        updateShown();
        setNeedsDisplay();
        if (didFinish) didFinish();
    };
    delegate.failed = [this, alive](const std::string& description) {
        if (!alive.expired() && didFail) didFail(description);
    };
    delegate.crashed = [this, alive] {
        if (alive.expired()) return;
        // The page is gone with its renderer (or the whole engine): the next load makes a new one.
        loop_.post([this, alive] {
            if (alive.expired()) return;
            enginePage_.reset();
            loaded_ = false;
            ++generation_;
            setNeedsDisplay();
            if (auto delegate = webContentProcessDidTerminate) delegate();
        });
    };
    delegate.message = [this, alive](const std::string& name, const nlohmann::json& body, const std::string& origin, bool mainFrame) {
        if (alive.expired()) return;
        ScriptMessageOrigin from = originOf(origin);
        from.mainFrame = mainFrame;
        postScriptMessage(name, body, from);
    };
    delegate.opened = [this, alive](const std::string& target, const std::string& url) {
        if (alive.expired()) return;
        std::shared_ptr<WebView> opened = createWebView ? createWebView(*this, url) : nullptr;
        if (!opened) {
            if (enginePage_) enginePage_->engine()->send("Target.closeTarget", {{"targetId", target}});
            return;
        }
        opened->adoptEngineWindow(*this, target, url);
    };
    delegate.closed = [this, alive] {
        if (alive.expired()) return;
        loop_.post([this, alive] {
            if (!alive.expired()) pageClosesItself();
        });
    };
    delegate.fullscreen = [this, alive](bool on) {
        if (alive.expired()) return;
        if (on) requestElementFullscreen();
        else exitElementFullscreen();
    };
    // The page's copies go to the pasteboard, and its pastes come from there.
    delegate.copied = [alive](const std::string& text) {
        if (alive.expired()) return;
        Pasteboard::general().clearContents();
        Pasteboard::general().setString(text);
    };
    delegate.pasteboardText = [] { return Pasteboard::general().string(); };
    delegate.cursor = [this, alive](const std::string& css) {
        if (alive.expired()) return;
        pageCursor_ = PageCursor::named(css);
        // The shape shows now when the pointer is still over the page (it answers a move), and
        // stays with the view's cursor rectangle for the moves after.
        if (Window* w = window()) w->invalidateCursorRectsForView(*this);
        if (pointerInside_ && !isHiddenOrHasHiddenAncestor()) Cursor::named(pageCursor_).set();
    };
    delegate.chooseFiles = [this, alive](bool multiple, std::function<void(const std::vector<std::string>&)> answer) {
        if (!alive.expired()) chooseFiles(multiple, std::move(answer));
    };
    enginePage_ = std::make_unique<EnginePage>(std::move(engine), std::move(settings), std::move(delegate));
    pageCursor_ = "arrow";
    updateShown();
}

void WebView::adoptEngineWindow(WebView& opener, const std::string& targetId, const std::string& url) {
    if (!opener.enginePage_) return;
    baseURL_ = url;
    html_.reset();
    program_.reset();
    loaded_ = false;
    ++generation_;
    makeEnginePage(opener.enginePage_->engine(), targetId);
}

void WebView::evaluateJavaScriptForResult(const std::string& script,
                                          std::function<void(const nlohmann::json&, const std::optional<std::string>&)> done) {
    evaluated_.push_back(script);
    if (enginePage_) return enginePage_->evaluate(script, std::move(done));
    std::weak_ptr<bool> alive = alive_;
    std::optional<std::string> error = loaded_ && program_ ? program_->evaluateChecked(*this, script) : std::string("no page is loaded");
    loop_.post([alive, done = std::move(done), error] {
        if (!alive.expired() && done) done(nlohmann::json(), error);
    });
}

bool WebView::onScreen() const {
    const Window* w = window();
    if (!w) return false;
    const CGRect inWindow = convertRectTo(bounds(), nullptr);
    const CGRect onDesk(w->frame().minX() + inWindow.minX(), w->frame().minY() + inWindow.minY(), inWindow.width(), inWindow.height());
    // The displays the window's own frame is measured against.
    for (const auto& screen : Application::shared().windowServerLink()->screens()) {
        const CGRect on = onDesk.intersection(screen.frame);
        // A window parked for a hidden workspace keeps a sliver of a point on its display: nothing
        // of the page shows there.
        if (!on.isNull() && on.width() > 2 && on.height() > 2) return true;
    }
    return false;
}

void WebView::updateShown() {
    if (!enginePage_) return;
    const bool shown = window() && window()->isVisible() && !isHiddenOrHasHiddenAncestor() && onScreen();
    double scale = 1;
    if (window())
        if (auto screen = window()->screen()) scale = screen->backingScaleFactor;
    const CGRect b = bounds();
    enginePage_->resize(static_cast<int>(b.width()), static_cast<int>(b.height()), scale);
    enginePage_->setShown(shown);
}

void WebView::viewDidMoveToWindow() {
    // A window that moves (parked for a hidden workspace and back), changes its size, or is ordered
    // in or out may show more or less of its pages: each view in it asks for frames, or stops.
    static const bool listening = [] {
        WindowPlacement::listen([](Window& moved) {
            for (WebView* view : WebView::all())
                if (view->window() == &moved) view->updateShown();
        });
        return true;
    }();
    (void)listening;
    updateShown();
    // Moves over the page reach it (its hover, and the cursor it shows).
    if (trackingAreas().empty())
        addTrackingArea(std::make_shared<TrackingArea>(
            CGRect{}, TrackingOption::mouseMoved | TrackingOption::mouseEnteredAndExited | TrackingOption::activeAlways |
                          TrackingOption::inVisibleRect,
            this));
}

// The view's own tracking area brings these: they stay with the view.
void WebView::mouseMoved(const Event& event) {
    pointerInside_ = true;
    if (enginePage_) sendMouse(event, static_cast<int>(EnginePage::Mouse::moved), 0);
}

void WebView::mouseExited(const Event&) { pointerInside_ = false; }

void WebView::resetCursorRects() {
    if (enginePage_) addCursorRect(bounds(), pageCursor_);
}

void WebView::chooseFiles(bool multiple, std::function<void(const std::vector<std::string>&)> answer) {
    auto panel = std::make_shared<OpenPanel>();
    panel->canChooseFiles = true;
    panel->canChooseDirectories = false;
    panel->allowsMultipleSelection = multiple;
    panel->prompt = "Choose";
    if (Window* w = window()) panel->parentWindow = w->windowNumber();
    // The panel answers on a later turn (the person takes their time); the page waits meanwhile.
    panel->begin([panel, answer = std::move(answer)](OpenPanel& answered) {
        if (answer) answer(answered.urls);
    });
}

void WebView::drawEngine(GraphicsContext& ctx, const CGRect& b) {
    // Drawn means shown: frames flow while the view is drawn, and its size follows the view's.
    updateShown();
    const auto& picture = enginePage_->picture();
    if (!picture || !picture->isValid()) return;
    // A frame is the page's whole viewport, which follows the view's size.
    ctx.draw(*picture, b);
}

void WebView::sendMouse(const Event& event, int kind, int button) {
    const CGPoint p = convertFromWindow(event.locationInWindow);
    const CGRect b = bounds();
    const double x = p.x - b.minX();
    const double y = isFlipped() ? p.y - b.minY() : b.maxY() - p.y;
    enginePage_->mouse(static_cast<EnginePage::Mouse>(kind), x, y, button, std::max(1, event.clickCount), engineModifiers(event.modifierFlags));
}

void WebView::mouseUp(const Event& event) {
    if (enginePage_) return sendMouse(event, static_cast<int>(EnginePage::Mouse::released), 1);
    View::mouseUp(event);
}

void WebView::mouseDragged(const Event& event) {
    if (enginePage_) return sendMouse(event, static_cast<int>(EnginePage::Mouse::moved), 1);
    View::mouseDragged(event);
}

void WebView::rightMouseDown(const Event& event) {
    if (enginePage_) return sendMouse(event, static_cast<int>(EnginePage::Mouse::pressed), 2);
    View::rightMouseDown(event);
}

void WebView::rightMouseUp(const Event& event) {
    if (enginePage_) return sendMouse(event, static_cast<int>(EnginePage::Mouse::released), 2);
    View::rightMouseUp(event);
}

void WebView::keyUp(const Event& event) {
    if (enginePage_) return enginePage_->key(event.keyCode, event.characters, event.modifierFlags, false);
    View::keyUp(event);
}

}  // namespace vorn
