/*
 * Builds the tile's window and views, connects them to the conversation logic, and runs layout,
 * theming, the privacy blur, picture and video display, and shutdown. The constructor only creates
 * and arranges views; start() then installs the callbacks, the provider feed and the timers, and
 * close() ends the timers, the feed and the hooks placed in shared objects. Input from the views
 * and batches from the feed come in through those callbacks, change the tile's state, and end in
 * layoutViews() or a redraw. Layout reads that state afresh on each pass, so code that changes
 * what is visible has to ask for another pass.
 */
#include "Vorn/tiles/messages/MessagesTile.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Window.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "Vorn/tiles/messages/PrivacyLabel.h"
#include "Vorn/tiles/messages/StagedStrip.h"
#include "VornCore/messages/MessagesTileLayout.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The window itself is clear and not opaque, so what shows is what the card draws as its content
// view. The tile shares ownership of the window through a pointer, hence isReleasedWhenClosed is
// off: closing must not free an object that is still held.
std::shared_ptr<TileWindow> makeWindow() {
    auto window = std::make_shared<TileWindow>(CGRect(300, 200, 1100, 760), WindowStyle::resizable);
    window->setTitle("VORN\u00b7MESSAGES");
    window->isReleasedWhenClosed = false;
    window->backgroundColor = Color::clear();
    window->isOpaque = false;
    window->hasShadow = true;
    window->collectionBehavior = CollectionBehavior::managed | CollectionBehavior::participatesInCycle;
    return window;
}

}  // namespace

// The feed is built from the member, not the parameter, which has been moved from by then. This
// relies on provider being declared before window and feed in the class, since members are
// initialised in declaration order.
MessagesTile::MessagesTile(std::string provider_)
    : provider(std::move(provider_)), window(makeWindow()), feed(std::make_shared<MessagesFeed>(provider)) {
    build();
}

// Closes a tile that was dropped without close(). The card, the list and the staged strip were
// built with a reference to this tile and are shared objects that may outlive it, so they are
// detached last, while the members still exist.
MessagesTile::~MessagesTile() {
    if (!closed) close();
    card->detach();
    list->detach();
    stagedStrip->detach();
}

// Runs inside the constructor, before any shared pointer owns the tile, so weak() would yield an
// empty pointer here; that is why callbacks wait for start(). The search field's delegate is set
// as a plain pointer and needs no such ownership.
void MessagesTile::build() {
    card = std::make_shared<MessagesCard>(*this);
    list = std::make_shared<MessagesListView>(*this);
    threadView = std::make_shared<MessagesThread>();
    reply = std::make_shared<ReplyTextView>();
    reply->placeholder = "Pick a conversation";
    switcher = std::make_shared<SegmentedControl>();
    switcher->setHidden(true);
    search = std::make_shared<SearchField>();
    search->placeholderString = "Search messages";
    search->delegate = this;
    search->setHidden(true);
    window->setContentView(card);
    card->addSubview(search);
    card->addSubview(switcher);
    card->addSubview(list);
    card->addSubview(threadView);
    card->addSubview(reply);
    stagedStrip = std::make_shared<StagedStrip>(*this);
    stagedStrip->setHidden(true);
    card->addSubview(stagedStrip);
    privacyLabel = std::make_shared<PrivacyLabel>();
    privacyLabel->setHidden(true);
    card->addSubview(privacyLabel);
    // The card needs its size before layoutViews() below, which computes every frame from the
    // card's bounds. The figures match the size the window is created with.
    card->setFrame(CGRect(0, 0, 1100, 760));
    // The lightbox is not added to the card here; openInTile() does that when there is something
    // to show.
    lightbox = std::make_shared<Lightbox>();
    lightbox->pillLabel = "SHOW IN FINDER ▸";
    lightbox->setHidden(true);
    recolourControls();
    layoutViews();
}

// Takes effect once: a second call, or a call after close(), returns at once, so callbacks and
// timers are never installed twice and a closed tile cannot be revived. The tile must already be
// owned by a shared pointer, or every weak pointer below would be empty and the callbacks would do
// nothing.
void MessagesTile::start() {
    if (started_ || closed) return;
    started_ = true;
    // A shared pointer captured here would form a cycle, because the tile owns the views that
    // store these callbacks, and the tile would then never be destroyed.
    auto me = weak();
    list->onPick = [me](int row) {
        if (auto t = me.lock(); t && !t->closed) t->pickRow(row);
    };
    switcher->action = [me](Control&) {
        if (auto t = me.lock(); t && !t->closed) t->pickSource();
    };
    // Returning the event passes it on to the focused view; returning nothing consumes it. A key
    // is consumed only when handleKey() reports that it took it.
    keyMonitor_ = Application::shared().addLocalMonitor(eventMask(EventType::keyDown), [me](const Event& e) -> std::optional<Event> {
        auto t = me.lock();
        if (!t || t->closed || !t->handleKey(e)) return e;
        return std::nullopt;
    });
    // A quoted message that is already loaded is simply revealed. Otherwise its id is stored in
    // pendingReveal before the open conversation is loaded again, so that the load can find it.
    threadView->onQuoteTap = [me](const std::string& messageID) {
        auto t = me.lock();
        if (!t || t->closed) return;
        if (t->threadView->reveal(messageID) || !t->current) return;
        t->pendingReveal = messageID;
        t->loadThread(*t->current);
    };
    reply->onSend = [me] {
        if (auto t = me.lock(); t && !t->closed) t->send();
    };
    reply->onChange = [me] {
        auto t = me.lock();
        if (!t || t->closed) return;
        // Layout runs only when the height the field wants, rounded up and at least 32, differs
        // from the last laid out height by more than half a point. With lastReplyH at 32, a wanted
        // 20.3 becomes 32 and nothing moves, while 47.2 becomes 48 and triggers a layout. This
        // spares a full layout on most keystrokes.
        if (std::abs(std::max(std::ceil(t->reply->wantedHeight()), 32.0) - t->lastReplyH) > 0.5) t->layoutViews();
        t->saveDraft();
        t->refreshCount();
    };
    card->onLayout = [me] {
        if (auto t = me.lock(); t && !t->closed) t->layoutViews();
    };
    themeObserver_ = NotificationCenter::defaultCenter().addObserver(Theme::paletteDidChange, [me](const Notification&) {
        if (auto t = me.lock(); t && !t->closed) t->retheme();
    });
    // Files and pictures dropped on the card or the reply field are staged; dropped or pasted text that
    // looks secret is refused with a note.
    card->canDrop = [me](const Pasteboard& board) {
        auto t = me.lock();
        return t && !t->closed && t->canDrop(board);
    };
    card->onDrop = [me](const Pasteboard& board) {
        auto t = me.lock();
        return t && !t->closed && t->stageFrom(board);
    };
    reply->onFileDrop = [me](const Pasteboard& board) {
        auto t = me.lock();
        return t && !t->closed && t->stageFrom(board);
    };
    reply->onSecretDrop = [me] {
        if (auto t = me.lock(); t && !t->closed) t->refusedSecret(true);
    };
    reply->onSecretPaste = [me] {
        if (auto t = me.lock(); t && !t->closed) t->refusedSecret(false);
    };
    // There is no closed check here because openInTile() makes it itself and answers false.
    MessagesMediaViewer::shared().inTile = [me](const MessagesProvider::Media& media, const std::string& file) {
        auto t = me.lock();
        return t && t->openInTile(media, file);
    };
    // A file the desktop could not show (no file manager, nowhere to open its folder) is said here.
    auto noteHere = [me](const std::string& notice) {
        if (auto t = me.lock(); t && !t->closed) t->note(UnicodeText::upper(notice));
    };
    MessagesMediaViewer::shared().onNote = noteHere;
    threadView->onNote = noteHere;
    reloadThreads({});
    // Both feed callbacks are set before subscribe(), so nothing the subscription delivers can
    // arrive without a receiver.
    feed->onBatch = [me](const SubscriptionBatch::Batch& batch) {
        if (auto t = me.lock(); t && !t->closed) t->takeBatch(batch.typing, batch.events);
    };
    feed->onRefresh = [me] {
        if (auto t = me.lock(); t && !t->closed) t->changed({});
    };
    feed->subscribe();
    MessagesOutbox::prune(wallSeconds());
    auto& loop = RunLoop::main();
    // Retries every ten seconds, but only while the provider reports itself unhealthy, or while an
    // error has left the list empty. A list that is already filled is not reloaded for an error
    // alone.
    healthTimer_ = loop.every(10, [me] {
        auto t = me.lock();
        if (!t || t->closed) return;
        if ((t->health && !t->health->healthy) || (t->lastError && t->threads.empty())) t->reloadThreads({});
    });
    // Redraws the rows once a minute without asking the provider, so that text depending on the
    // current time does not go stale.
    ageTimer_ = loop.every(60, [me] {
        if (auto t = me.lock(); t && !t->closed) t->list->reloadData();
    });
}

bool MessagesTile::searchVisible() const { return !search->isHidden(); }

bool MessagesTile::windowVisible() const { return window->isVisible(); }

double MessagesTile::wallSeconds() {
    using namespace std::chrono;
    // A duration in double keeps the fraction: 1500 milliseconds after the epoch gives 1.5.
    return duration<double>(RunLoop::main().clock().wallNow().time_since_epoch()).count();
}

// Gathers what is currently visible, lets MessagesTileLayout compute all the frames in one go,
// then applies them. It runs on card layout, on reply growth and at the end of build(), so it must
// not assume that start() has run.
void MessagesTile::layoutViews() {
    MessagesTileLayout::Input in;
    const CGRect bounds = card->bounds();
    in.width = bounds.width();
    in.height = bounds.height();
    in.replyWanted = reply->wantedHeight();
    in.search = searchVisible();
    in.switcher = !switcher->isHidden();
    in.quoting = replyingTo.has_value();
    in.staged = !outbox.empty();
    in.typing = !typing.text().empty();
    const auto l = MessagesTileLayout::compute(in);
    auto rect = [](const MessagesTileLayout::Frame& f) { return CGRect(f.x, f.y, f.w, f.h); };
    // The card keeps the whole result, so what it draws itself lines up with the views placed
    // below.
    card->frames = l;
    list->setFrame(rect(l.list));
    switcher->setFrame(rect(l.switcher));
    search->setFrame(rect(l.search));
    reply->setFrame(rect(l.reply));
    stagedStrip->setFrame(rect(l.staged));
    stagedStrip->setHidden(outbox.empty());
    stagedStrip->setNeedsDisplay();
    privacyLabel->setFrame(rect(l.privacy));
    // This is the height the reply's onChange callback compares against; without the update each
    // further keystroke would lay out again.
    lastReplyH = l.replyHeight;
    const CGRect thread = rect(l.thread);
    // The bubbles are laid out again only when the thread's frame really changed, since this pass
    // also runs for changes that leave it alone, such as a redraw of the staged strip.
    if (!(threadView->frame() == thread)) {
        threadView->setFrame(thread);
        threadView->relayout();
    }
    card->setNeedsDisplay();
}

void MessagesTile::retheme() {
    recolourControls();
    card->setNeedsDisplay();
    list->reloadData();
    privacyLabel->setNeedsDisplay();
    reply->retheme();
    // The render is forced because the messages are the same as before and only their colours
    // differ.
    renderThread(true);
}

// The switcher and the search field store their colours as properties, so a new palette reaches
// them only when these are set again. Called from build() for the first colours and from retheme()
// afterwards.
void MessagesTile::recolourControls() {
    const auto& palette = Theme::palette();
    switcher->textColor = toColor(palette.text);
    switcher->selectedColor = toColor(Theme::accent(0)).withAlpha(0.45);
    switcher->borderColor = toColor(palette.text).withAlpha(0.3);
    switcher->setNeedsDisplay();
    search->textColor = toColor(palette.text);
    search->backgroundColor = toColor(palette.band).withAlpha(0.35);
    search->setNeedsDisplay();
}

// An empty list means no blur, so assigning the result to a layer both sets and clears it.
// setPrivacy() and openInTile() share this function, which keeps the lightbox in step with the
// other views.
std::vector<LayerFilter> MessagesTile::privacyFilters() const {
    if (!privacy) return {};
    auto blur = LayerFilter::named("CIGaussianBlur");
    if (!blur) return {};  // without a blur only the privacy label shows
    blur->inputRadius = 14;
    return {*blur};
}

// The pointers are borrowed from the tile's shared members and are good only while the tile lives.
// A new view that shows conversation content must be added here, or it stays readable in private
// mode.
std::vector<View*> MessagesTile::privacyViews() const {
    return {threadView.get(), list.get(), search.get(), reply.get(), stagedStrip.get(), lightbox.get()};
}

void MessagesTile::setPrivacy(bool on) {
    privacy = on;
    // What the conversation says is blurred; the header, the info line, the switcher, the centre
    // label, the quote bar, the typing line, the counter and the privacy label stay sharp.
    const auto filters = privacyFilters();
    for (View* view : privacyViews()) {
        view->layer()->filters = filters;
        view->setNeedsDisplay();
    }
    privacyLabel->setHidden(!on);
    privacyLabel->setNeedsDisplay();
    card->setNeedsDisplay();
    // Takes the keyboard away from the reply field, so that typing does not go on unseen into a
    // blurred field.
    if (on && window->firstResponder() == reply.get()) window->makeFirstResponder(nullptr);
    Log::info(on ? "messages: privacy blur on" : "messages: privacy blur off");
}

void MessagesTile::note(const std::string& text) {
    noteText = text;
    card->setNeedsDisplay();
    auto me = weak();
    RunLoop::main().after(4, [me, text] {
        auto t = me.lock();
        if (!t || t->closed) return;
        // A later note keeps its own four seconds; this restore only ends what is still showing.
        t->noteText.reset();
        t->refreshInfo();
    });
}

void MessagesTile::cameOnDesk() {
    // A picture left open from the last visit does not greet the user.
    if (lightbox && !lightbox->isHidden()) lightbox->hide();
    // The open conversation is marked seen first, so that the list, the info line and the unread
    // report that follow already take it into account.
    if (current) markSeen(*current);
    list->reloadData();
    refreshInfo();
    reportUnread();
    reloadThreads({});
}

void MessagesTile::close() {
    if (closed) return;
    // Set before anything is torn down, so a callback set off by the steps below finds the tile
    // closed and returns, and a second close(), including the destructor's, does nothing.
    closed = true;
    auto& loop = RunLoop::main();
    // Zero stands for no timer, which lets a tile that was never started pass through here as
    // well.
    for (uint64_t* timer : {&healthTimer_, &ageTimer_, &typingTimer_, &noteTimer_, &searchTimer_}) {
        if (*timer) loop.cancel(*timer);
        *timer = 0;
    }
    if (keyMonitor_) Application::shared().removeMonitor(keyMonitor_);
    keyMonitor_ = 0;
    if (themeObserver_) NotificationCenter::defaultCenter().removeObserver(themeObserver_);
    themeObserver_ = 0;
    feed->close();
    // The hooks of a closed tile answer nothing; the next tile installs its own.
    MessagesMedia::fetchBytes = nullptr;
    MessagesMediaViewer::shared().inTile = nullptr;
    MessagesMediaViewer::shared().onNote = nullptr;
    if (lightbox) lightbox->hide();
    reply->closeSpellContext();
    window->orderOut();
}

// The hook is shared by all users of MessagesMedia, so it is cleared as soon as health is unknown
// or lacks the capability; otherwise requests would still go to a provider that does not offer
// media bytes.
void MessagesTile::refreshMediaHook() {
    if (!health || !health->capabilities.count("media_bytes")) {
        MessagesMedia::fetchBytes = nullptr;
        return;
    }
    auto me = weak();
    MessagesMedia::fetchBytes = [me](const std::string& id, std::function<void(std::optional<std::string>)> done) {
        auto t = me.lock();
        // The completion is called even when the tile is gone, so the requester gets an answer
        // instead of waiting for one.
        if (!t || t->closed) return done(std::nullopt);
        // The largest file any kind may use: a provider that sends more is ended, not read to its end.
        t->feed->call(MessagesVerbs::mediaBytes(id), std::nullopt, MessagesVerbs::mediaBytesTimeout,
                [done](std::int32_t status, std::string output) {
                    if (status == 0) done(std::move(output));
                    else done(std::nullopt);
                },
                MediaRules::otherCap);
    };
}

bool MessagesTile::openInTile(const MessagesProvider::Media& media, const std::string& file) {
    if (closed || !window->isVisible() || !lightbox) return false;
    lightbox->onPill = [file, me = weak()] {
        FileBrowser::revealOrTell(file, [me](const std::string& notice) {
            if (auto t = me.lock(); t && !t->closed) t->note(UnicodeText::upper(notice));
        });
    };
    const CGRect bounds = card->bounds();
    // Removing and adding the lightbox again makes it the card's last subview, placed after the
    // views it has to cover.
    lightbox->removeFromSuperview();
    card->addSubview(lightbox);
    // Leaves 32 points at the top edge of the frame's origin and 4 on the other three sides: a
    // card of 1100 by 760 gives a lightbox of 1092 by 724.
    lightbox->setFrame(CGRect(4, 32, bounds.width() - 8, bounds.height() - 36));
    // A picture opened while private is blurred like the rest.
    lightbox->layer()->filters = privacyFilters();
    // A video is handed over as a file URL with its natural size and is not decoded here, so this
    // branch reports success without checking that it plays. A picture is loaded first, and false
    // is returned if that fails.
    if (media.kind == MessagesProvider::Media::Kind::video) {
        const MediaRules::Size size = MessagesMedia::naturalSize(media);
        lightbox->showVideo("file://" + file, CGSize(size.w, size.h));
        Log::info("messages: video playing in the tile");
        return true;
    }
    auto image = Image::load(file);
    if (!image) return false;
    lightbox->show(*image, std::nullopt);
    Log::info(fmt::format("messages: image opened in the tile ({}\u00d7{})", std::lround(image->size().width),
                          std::lround(image->size().height)));
    return true;
}


}  // namespace vorn
