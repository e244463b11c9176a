/*
 * Shows one file at a time in a tile window, on one of three surfaces that take turns inside the
 * content view: the web page, a media player or a PDF view. Opening, reloading and a change on
 * disk go through prepare(), which reads and decides without altering the viewer, and then
 * apply(), which switches the surface and hands the page its script. Painting on the page has to
 * wait for its ready message, so an earlier request is parked in pending. Watching, reloading and
 * copying all start from url, and the callbacks set here hold the viewer weakly.
 */
#include "Vorn/documents/DocumentViewer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/FileWatcher.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/PDFView.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/documents/ChromeStrip.h"
#include "Vorn/documents/ViewerPage.h"
#include "Vorn/documents/VornSchemeHandler.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/documents/ViewerBridge.h"
#include "VornCore/documents/ViewerTexts.h"
#include "VornCore/files/PathText.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Url.h"

namespace vorn {

namespace {

using json = nlohmann::json;

constexpr char kRecentsKey[] = "doc.recents";
constexpr char kTitle[] = "VORN\u00b7DOC";

// The card of the window: it lays the strip and the surface out whenever its size changes.
class Card final : public View {
public:
    using View::View;
    // Empty until build() sets it, so a resize before that does nothing; build() calls
    // layoutCard() itself for the first layout.
    std::function<void()> onResize;
    void resizeSubviews(CGSize) override {
        if (onResize) onResize();
    }
};

// Only a to z change, so the bytes of a multi-byte UTF-8 character pass through untouched.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Bytes that are not UTF-8 read as ISO Latin-1: every byte is the code point of its value.
std::string latin1(const std::string& bytes) {
    std::string out;
    // An input byte gives at most two output bytes, so the string never has to grow again.
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The byte 0xE9 becomes 0xC3 0xA9: its top two bits go into the lead byte (0xC0 | 3),
            // its low six into the second (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

ViewerBridge::Colour bridged(const SRGBColour& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Everything apply() needs to show a file, settled beforehand by prepare(). Keeping the two apart
// lets a file be refused before any view has changed.
struct DocumentViewer::Paint {
    std::string path, name;
    DocumentType type;
    uint64_t size = 0;
    enum class Surface { web, media, pdf } surface = Surface::web;
    std::optional<std::string> call;  // Vorn.render(…)
    // Stays empty for a PDF, and apply() then logs nothing.
    std::string logLine;
};

// For tooLarge the sentence is built from bytes and text is left empty; for failed, text is the
// whole message.
std::string DocumentViewer::ShowError::description() const {
    return kind == Kind::tooLarge ? ViewerTexts::tooLarge(bytes) : text;
}

std::shared_ptr<DocumentViewer> DocumentViewer::make(RunLoop& loop, const std::string& resources) {
    // Construction takes two steps because build() calls weak_from_this(), which yields an empty
    // pointer until a shared_ptr owns the viewer.
    std::shared_ptr<DocumentViewer> viewer(new DocumentViewer(loop, resources));
    viewer->build();
    return viewer;
}

std::shared_ptr<DocumentViewer> DocumentViewer::make() { return make(RunLoop::main(), VornSchemeHandler::defaultResources()); }

DocumentViewer::DocumentViewer(RunLoop& loop, const std::string& resources)
    : handler(std::make_shared<VornSchemeHandler>(resources, loop)), loop_(loop), watcher_(std::make_unique<FileWatcher>(loop)) {}

DocumentViewer::~DocumentViewer() {
    // A repaint still waiting on the loop is withdrawn; zero means that none is waiting.
    if (debounce_) loop_.cancel(debounce_);
    // The web view is shared and can outlive the viewer, so its message handlers are taken off
    // here. It is null if build() never ran.
    if (web) web->removeAllScriptMessageHandlers();
}

void DocumentViewer::build() {
    // The page program has to be registered under its address before loadPage() at the end asks
    // for that address.
    ViewerPage::install();
    chrome = std::make_shared<ChromeStrip>();
    content = std::make_shared<View>(CGRect());
    web = std::make_shared<WebView>(CGRect(), loop_);
    web->setURLSchemeHandler("vorn", handler);
    web->drawsBackground = false;

    window = std::make_shared<TileWindow>(CGRect(0, 0, 900, 900), WindowStyle::resizable);
    TermWindow::styleAsTile(*window, kTitle);
    // The callbacks below are stored in objects the viewer itself owns. A strong reference in them
    // would form a cycle and the viewer would never be destroyed.
    std::weak_ptr<DocumentViewer> weak = weak_from_this();
    web->addScriptMessageHandler(std::string(ViewerBridge::channel), [weak](const json& body, const ScriptMessageOrigin&) {
        if (auto self = weak.lock()) self->onMessage(body);
    });
    web->decidePolicyForNavigation = [](const std::string& address) { return ViewerBridge::allowsNavigation(address); };
    web->didFinish = [] { Log::info("viewer: surface ready"); };
    web->didFail = [](const std::string& description) { Log::warn("viewer: surface failed \u2014 " + description); };
    web->webContentProcessDidTerminate = [weak] {
        auto self = weak.lock();
        if (!self) return;
        Log::warn("viewer: web process terminated \u2014 reloading surface");
        // The new page starts with no document, so the page counts as not ready and the current
        // file is queued again. The ready message then repaints it through the same path as a
        // first load. The fragment is not kept.
        self->pageReady = false;
        if (self->url) self->pending = std::make_pair(*self->url, std::nullopt);
        self->loadPage();
    };

    auto made = std::make_shared<Card>(CGRect(0, 0, 900, 900));
    made->setWantsLayer(true);
    made->layer()->cornerRadius = 12;
    // Clips the strip and the surface to the rounded corners; without it their square corners
    // would cover them.
    made->layer()->masksToBounds = true;
    made->onResize = [weak] {
        if (auto self = weak.lock()) self->layoutCard();
    };
    card = made;
    chrome->onCopy = [weak] {
        if (auto self = weak.lock()) self->copyToPasteboard();
    };
    chrome->onContextMenu = [weak](ChromeStrip& strip, CGPoint point) {
        if (auto self = weak.lock()) self->contextMenu(strip, point);
    };
    content->addSubview(web);
    card->addSubview(content);
    card->addSubview(chrome);
    window->setContentView(card);
    // retheme() and layoutCard() use the card and the strip, so both have to exist by now. The
    // page is loaded last, when its handlers are in place.
    retheme();
    layoutCard();
    loadPage();
    Log::info("viewer: surface loading");
}

void DocumentViewer::loadPage() { web->load(std::string(ViewerBridge::pageURL), pageTimeout); }

void DocumentViewer::layoutCard() {
    const CGRect b = card->bounds();
    const double h = b.height(), w = b.width();
    // The strip takes the upper edge, y running up. On a card shorter than the strip, the strip
    // gets the whole height and the content is clamped to zero instead of going negative.
    chrome->setFrame(CGRect(0, std::max(0.0, h - ChromeStrip::height), w, std::min(h, ChromeStrip::height)));
    content->setFrame(CGRect(0, 0, w, std::max(0.0, h - ChromeStrip::height)));
    const CGRect inner = content->bounds();
    // The web view is sized even while another surface has replaced it; the player and the PDF
    // view only when they exist.
    web->setFrame(inner);
    if (player) player->setFrame(inner);
    if (pdf) pdf->setFrame(inner);
    chrome->place();
}

std::vector<std::string> DocumentViewer::recents() {
    // Read from the defaults at each call, with no copy held here; an absent entry reads as an
    // empty list.
    return UserDefaults::standard().stringArray(kRecentsKey).value_or(std::vector<std::string>{});
}

// The id alone is not enough: it stays set when a rename or delete has ended the watch, so the
// watcher is asked as well.
bool DocumentViewer::watching() const { return watchId_ && watcher_->active(*watchId_); }

// Works out what to show and changes no member, so a caller can drop the result freely. Media and
// other opaque files return early from their first bytes alone; the rest are read whole, under the
// size cap.
Result<DocumentViewer::Paint, DocumentViewer::ShowError> DocumentViewer::prepare(const std::string& path,
                                                                                  const std::optional<std::string>& fragment,
                                                                                  bool reloaded) const {
    Paint paint;
    paint.path = path;
    paint.name = PathText::lastComponent(path);
    const ShowError unreadable{ShowError::Kind::failed, ViewerTexts::couldNotRead(paint.name)};
    // Opened without blocking and checked to be a regular file: a FIFO or a device never holds the loop.
    auto file = ReadOnlyFile::at(path);
    if (!file || !file->isRegular()) return tl::unexpected(unreadable);
    paint.size = file->size().value_or(0);
    std::string head;
    // The head is enough to tell the kind, which has to be known before the cap is applied: opaque
    // files are not read any further, so their size does not matter.
    file->readAt(0, DocumentType::headSize, head);
    paint.type = DocumentType::sniff(path, head);
    const std::string sizeLabel = ViewerTexts::byteLabel(paint.size);

    if (isOpaque(paint.type.kind)) {
        if (paint.type.kind == DocumentKind::media) {
            paint.surface = Paint::Surface::media;
            paint.logLine = "viewer: media " + paint.name + " (" + sizeLabel + ")";
            return paint;
        }
        ViewerBridge::RenderPayload note{"markdown", paint.name, path, ViewerTexts::binaryNote(paint.name, path, paint.size),
                                         reloaded, std::nullopt, std::nullopt};
        paint.call = ViewerBridge::call("Vorn.render", ViewerBridge::renderJSON(note));
        paint.logLine = "viewer: binary " + paint.name + " (" + sizeLabel + "), no preview";
        return paint;
    }
    // The size is checked at every paint: a watched file may grow past the cap.
    if (paint.size > ViewerTexts::sizeCap) return tl::unexpected(ShowError{ShowError::Kind::tooLarge, "", paint.size});
    std::string data;
    // An empty file is a valid document and skips the read. A file with a size that yields no
    // bytes counts as unreadable.
    if (paint.size > 0 && file->readAt(0, static_cast<size_t>(paint.size), data) == 0) return tl::unexpected(unreadable);
    // The file may have changed since its head was read, so size and kind are taken again from the
    // bytes actually held.
    paint.size = data.size();
    paint.type = DocumentType::sniff(path, std::string_view(data).substr(0, DocumentType::headSize));
    std::string text;
    // The PDF view opens the path itself; the bytes read here served only the cap and the kind.
    if (paint.type.kind == DocumentKind::pdf) {
        paint.surface = Paint::Surface::pdf;
        return paint;
    }
    // Pictures go to the page with an empty text: it gets their name and fetches the bytes through
    // the "vorn:" scheme.
    if (paint.type.kind != DocumentKind::svg && paint.type.kind != DocumentKind::image)
        text = UnicodeText::isValidUtf8(data) ? std::move(data) : latin1(data);
    ViewerBridge::RenderPayload payload{std::string(rawValue(paint.type.kind)), paint.name, path, std::move(text), reloaded,
                                        paint.type.lang, fragment};
    paint.call = ViewerBridge::call("Vorn.render", ViewerBridge::renderJSON(payload));
    // No script means the payload could not be turned into one, which is reported as a file that
    // cannot be decoded.
    if (!paint.call) return tl::unexpected(ShowError{ShowError::Kind::failed, ViewerTexts::notDecodable(paint.name)});
    paint.logLine = "viewer: " + std::string(rawValue(paint.type.kind)) + " " + paint.name + " (" +
                    ViewerTexts::byteLabel(paint.size) + ")" + (reloaded ? " reloaded" : "");
    return paint;
}

// Switches the viewer to a prepared file. It has no way to fail, so refusals have to be settled in
// prepare().
void DocumentViewer::apply(const Paint& paint) {
    type = paint.type;
    chrome->kindPill->setText(upper(std::string(rawValue(paint.type.kind))));
    chrome->sizePill->setText(upper(ViewerTexts::byteLabel(paint.size)));
    chrome->setDocument(paint.name, paint.path);
    if (paint.surface == Paint::Surface::media) {
        // A repaint of the film shown keeps it playing where it is.
        if (!(player && player->playerURL() == Url::file(paint.path).absolute())) mediaSurface(paint.path);
    } else if (paint.surface == Paint::Surface::pdf) {
        pdfSurface(paint.path);
    } else {
        webSurface();
        if (paint.call) render(*paint.call);
    }
    if (!paint.logLine.empty()) Log::info(paint.logLine);
}

void DocumentViewer::render(const std::string& script) {
    web->evaluateJavaScript(script, [](const std::string& error) { Log::warn("viewer: Vorn.render \u2014 " + error); });
}

void DocumentViewer::pdfSurface(const std::string& path) {
    dropMedia();
    // The web view is only detached, never destroyed, so the page stays loaded and webSurface()
    // can bring it straight back.
    web->removeFromSuperview();
    if (!pdf) {
        pdf = std::make_shared<PDFView>(content->bounds());
        pdf->autoScales = true;
        pdf->backgroundColor = toColor(Theme::palette().ground);
    }
    // On a repaint the view is already in place and is not added twice, but the document is still
    // set again to pick up the new contents.
    if (!pdf->superview()) content->addSubview(pdf);
    pdf->setFrame(content->bounds());
    if (auto loaded = pdf->setDocument(path); !loaded) Log::warn("viewer: pdf " + PathText::lastComponent(path) + " — " + loaded.error());
}

void DocumentViewer::webSurface() {
    // Can be called when the page is already showing: the player is gone, the PDF view is detached
    // and the web view is added only if it has no parent.
    dropMedia();
    if (pdf) pdf->removeFromSuperview();
    if (!web->superview()) content->addSubview(web);
    web->setFrame(content->bounds());
}

void DocumentViewer::mediaSurface(const std::string& path) {
    // A fresh player is made for each film, so the old one is stopped and released first.
    dropMedia();
    web->removeFromSuperview();
    if (pdf) pdf->removeFromSuperview();
    player = std::make_shared<MediaPlayerView>(content->bounds(), &loop_);
    player->controlsStyle = MediaPlayerView::ControlsStyle::inlineStyle;
    player->setPlayerURL(Url::file(path).absolute());
    content->addSubview(player);
    player->play();
}

void DocumentViewer::dropMedia() {
    if (!player) return;
    player->pause();
    player->removeFromSuperview();
    // Cleared so that layoutCard() no longer sizes it and apply() does not take it for the film
    // being shown.
    player.reset();
}

Result<void, DocumentViewer::ShowError> DocumentViewer::show(const std::string& asked, const std::optional<std::string>& fragment) {
    // Links are resolved so that one file has one name in the recents. For a missing file the
    // tidied path stands in, and the message can still name it.
    const std::string resolved = FileSystem::realPath(asked).value_or(PathText::standardised(asked));
    if (!Paths::exists(resolved)) return tl::unexpected(ShowError{ShowError::Kind::failed, ViewerTexts::noSuchFile(resolved)});
    // Read and decode before anything switches: a refusal leaves the document shown as it was.
    auto paint = prepare(resolved, fragment, false);
    if (!paint) return tl::unexpected(paint.error());
    // From here on nothing can refuse. url comes first because watch() reads it, and the handler's
    // folder is set before apply() because painting makes the page request pictures from it.
    url = resolved;
    shownAt = currentMediaTime();
    UserDefaults::standard().setStringArray(kRecentsKey, ViewerTexts::recentsAfter(recents(), resolved));
    handler->documentDirectory = PathText::parent(resolved);
    watch();
    // Films and PDFs do not need the page and show at once, which also drops any parked request.
    // Otherwise the file is parked and prepared afresh when the page reports ready.
    if (pageReady || paint->surface != Paint::Surface::web) {
        pending.reset();
        apply(*paint);
    } else {
        pending = std::make_pair(resolved, fragment);
    }
    return {};
}

void DocumentViewer::reload() {
    if (!url) return;
    // Marked as reloaded and given no fragment, so the page keeps the reader's scroll position.
    auto paint = prepare(*url, std::nullopt, true);
    if (paint) {
        if (pageReady || paint->surface != Paint::Surface::web) apply(*paint);
        else pending = std::make_pair(*url, std::nullopt);
        return;
    }
    if (paint.error().kind == ShowError::Kind::tooLarge && pageReady) {
        // The file grew past the cap: the page says so and the viewer keeps watching.
        const std::string name = PathText::lastComponent(*url);
        ViewerBridge::RenderPayload note{"markdown", name, *url, "# " + name + "\n\n" + paint.error().description() + "\n",
                                         true, std::nullopt, std::nullopt};
        webSurface();
        if (auto call = ViewerBridge::call("Vorn.render", ViewerBridge::renderJSON(note))) render(*call);
    }
    // After any other failure, such as a file missing for a moment during a save, the last
    // painting stays up and only the log tells of it.
    Log::warn("viewer: " + paint.error().description());
}

void DocumentViewer::watch() {
    // The old watch ends first, so at most one is held, whether the call comes from show() or from
    // changed().
    if (watchId_) watcher_->cancel(*watchId_);
    watchId_.reset();
    if (!url) return;
    std::weak_ptr<DocumentViewer> weak = weak_from_this();
    watchId_ = watcher_->watch(*url, FileAll, [weak](unsigned) {
        auto self = weak.lock();
        if (!self) return;
        // A burst of events (an editor's save) costs one repaint, 0.12 s after the last.
        if (self->debounce_) self->loop_.cancel(self->debounce_);
        // With events at 0, 0.05 and 0.10 s, the first two timers are cancelled and the repaint
        // runs at 0.22 s.
        self->debounce_ = self->loop_.after(debounceSeconds, [weak] {
            if (auto viewer = weak.lock()) viewer->changed();
        });
    });
}

void DocumentViewer::changed() {
    // The timer has just fired, so its id is forgotten before anything can try to cancel it.
    debounce_ = 0;
    if (!url) return;
    reload();
    // A rename or delete ends the old watch: watch whatever file stands at the path now.
    watch();
}

void DocumentViewer::onMessage(const json& body) {
    auto message = ViewerBridge::parse(body);
    if (!message) return;
    switch (message->action) {
    case ViewerBridge::PageMessage::Action::ready: {
        pageReady = true;
        // A new page knows no colours, so the theme is sent before the first document is painted.
        retheme();
        if (auto waiting = std::move(pending)) {
            // Moving from an optional leaves it engaged with an emptied value, so it has to be
            // reset explicitly.
            pending.reset();
            if (auto paint = prepare(waiting->first, waiting->second, false)) apply(*paint);
        }
        return;
    }
    case ViewerBridge::PageMessage::Action::follow: {
        if (!url) return;
        // The link is resolved against the shown file and opened through show(), with the same
        // checks as any other file. A refusal leaves the current document up.
        auto target = ViewerBridge::follow(message->path, *url);
        auto shown = show(target.path, target.fragment);
        if (!shown) {
            Log::warn("viewer: follow " + message->path + " \u2014 " + shown.error().description());
            if (onFollowFailed) onFollowFailed(shown.error().description());
        }
        return;
    }
    case ViewerBridge::PageMessage::Action::external:
        if (auto address = ViewerBridge::external(message->url)) URLOpener::open(*address);
        return;
    }
}

void DocumentViewer::retheme() {
    const auto& palette = Theme::palette();
    card->layer()->backgroundColor = toColor(palette.ground);
    chrome->retheme();
    if (pdf) {
        pdf->backgroundColor = toColor(palette.ground);
        pdf->setNeedsDisplay();
    }
    // The native views are coloured by now; the page cannot take a script yet and gets its colours
    // from the ready message.
    if (!pageReady) return;
    ViewerBridge::ThemeColours colours;
    colours.ground = bridged(palette.ground);
    colours.panel = bridged(palette.panel);
    colours.text = bridged(palette.text);
    colours.primary = bridged(palette.primary);
    // During an alert the band takes the alert colour, and the page follows at the next retheme().
    colours.band = bridged(Theme::alertActive ? palette.alert : palette.band);
    colours.alert = bridged(palette.alert);
    for (int i = 0; i < 4; ++i) colours.accents[static_cast<size_t>(i)] = bridged(Theme::accent(i));
    if (auto call = ViewerBridge::call("Vorn.theme", ViewerBridge::themeJSON(colours)))
        web->evaluateJavaScript(*call, [](const std::string& error) { Log::warn("viewer: Vorn.theme \u2014 " + error); });
}

void DocumentViewer::copyToPasteboard() {
    if (!url) return;
    Pasteboard& board = Pasteboard::general();
    board.clearContents();
    const std::string name = PathText::lastComponent(*url);
    std::optional<std::string> text;
    // These kinds have no text worth copying, so the file itself is put on the pasteboard.
    const bool whole = type && (type->kind == DocumentKind::pdf || type->kind == DocumentKind::image || isOpaque(type->kind));
    if (!whole) {
        // Read again from disk, so the copy holds the file's present contents even if the page has
        // not caught up.
        if (auto bytes = ReadOnlyFile::readRegular(*url, ViewerTexts::sizeCap)) text = UnicodeText::isValidUtf8(*bytes) ? *bytes : latin1(*bytes);
    }
    // Reached for the kinds copied whole and also when the read failed or the file passed the cap:
    // the file and its path are offered instead.
    if (!text) {
        board.setFileURLs({*url});
        board.setString(*url);
        Log::info("\u2398 copied path of " + name + " to the pasteboard");
        return;
    }
    board.setString(*text);
    Log::info("\u2398 copied " + name + " (" + std::to_string(text->size()) + " bytes) to the pasteboard");
}

std::shared_ptr<Menu> DocumentViewer::contextMenu(View& view, CGPoint point) {
    std::weak_ptr<DocumentViewer> weak = weak_from_this();
    auto menu = Menu::make();
    menu->addItem("RELOAD", [weak](MenuItem&) {
        if (auto self = weak.lock()) self->reload();
    });
    std::vector<std::string> existing;
    // Files that have since gone are left out of the menu but stay in the stored list.
    for (const auto& path : recents())
        if (Paths::exists(path)) existing.push_back(path);
    auto recent = Menu::make();
    for (const auto& path : existing) {
        const bool current = url && *url == path;
        // The path is captured by value because the item outlives this loop and its list.
        auto item = recent->addItem(ViewerTexts::recentTitle(path, current, Paths::home()), [weak, path](MenuItem&) {
            auto self = weak.lock();
            if (self && self->onPickRecent) self->onPickRecent(path);
        });
        item->isEnabled = !current;
    }
    if (existing.empty()) recent->addItem("NOTHING YET")->isEnabled = false;
    // The number counts the files listed, so it is 0 when the submenu holds only its disabled
    // placeholder.
    auto recentItem = MenuItem::make("RECENT  \u00b7  " + std::to_string(existing.size()));
    recentItem->setSubmenu(recent);
    menu->addItem(recentItem);
    menu->addItem(MenuItem::separator());
    menu->addItem("CLOSE", [weak](MenuItem&) {
        auto self = weak.lock();
        if (self && self->onClose) self->onClose();
    });
    menu->popUp(nullptr, point, &view);
    return menu;
}

void DocumentViewer::simulateWebCrash() { web->terminateContentProcess(); }

}  // namespace vorn
