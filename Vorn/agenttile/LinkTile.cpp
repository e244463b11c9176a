// The agent tile's construction, layout, placeholders and status flashes, and its closing.
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/RemoteTabs.h"
#include "Vorn/agenttile/TileMotion.h"
#include "Vorn/agenttile/FilesDrawerSlot.h"

#include <random>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/ui/Menu.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/RightRail.h"
#include "Vorn/agenttile/SlashMenu.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteLobby.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/voice/MicPill.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/agenttile/HailPrompts.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/agenttile/TileLayout.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// The helpers are handed a reference to a tile that is still being constructed. Whatever needs the
// views or a weak pointer to the tile waits for build.
LinkTile::LinkTile() : review_(std::make_unique<ReviewNotes>(*this)), ideas_(std::make_unique<ThoughtsSlot>(*this)),
      drill_(std::make_unique<SubagentDrill>(*this)),
      controls_(std::make_unique<ModeEffortModel>(*this)),
      agentsMenu_(std::make_unique<AgentsMenuView>(*this)),
      slash_(std::make_unique<SlashLine>(*this)),
      laneOps_(std::make_unique<LaneOps>(*this)),
      ends_(std::make_unique<EndRestart>(*this)),
      screens_(std::make_unique<ScreenPrompts>(*this)),
      answers_(std::make_unique<QuestionAnswers>(*this)),
      hail_(std::make_unique<HailLine>(*this)),
      sender_(std::make_unique<HailSender>(*this)) {}

// Repeats the clean-up of close for a tile that was never closed. After close the observer and
// timer ids are 0, so they are skipped here, while a pending flash reset is cancelled only here.
LinkTile::~LinkTile() {
    keys_.remove();
    if (themeObserver) NotificationCenter::defaultCenter().removeObserver(themeObserver);
    if (timer) RunLoop::main().cancel(timer);
    if (flashReset) RunLoop::main().cancel(flashReset);
}

// Building is a separate step because weak_from_this gives an empty pointer until a shared_ptr
// owns the tile, and the callbacks wired in build would then never reach it.
std::shared_ptr<LinkTile> LinkTile::make() {
    auto tile = std::shared_ptr<LinkTile>(new LinkTile());
    tile->build();
    return tile;
}

// Reads the saved settings, makes the window and its views, wires their callbacks, and only then
// lays out and starts the timer. The order matters: layout and retheme use the views without
// checking that they exist, and a view added to the card later lies above the earlier ones.
void LinkTile::build() {
    auto& defaults = UserDefaults::standard();
    filterOpen = defaults.boolFor("link.filterOpen", false);
    filesOpen = defaults.boolFor("multi.files.open", false);
    filesWidth = TileLayout::drawerWidth(defaults.number("multi.files.width").value_or(0));
    // A missing setting, or one other than "thoughts", falls back to the files drawer.
    drawerMode = defaults.string("multi.drawer").value_or("") == "thoughts" ? "thoughts" : "files";

    window = std::make_shared<TermWindow>(CGRect(0, 0, 900, 640), WindowStyle::resizable);
    window->setTitle("VORN\u00B7DERODADODE");
    // The tile's own pointer decides how long the window lives, so closing it must not release it.
    window->isReleasedWhenClosed = false;
    // The window itself is clear and not opaque, so that the card's rounded corners and its 0.92
    // alpha show what lies behind.
    window->backgroundColor = Color::clear();
    window->isOpaque = false;
    window->hasShadow = true;
    window->collectionBehavior = CollectionBehavior::managed | CollectionBehavior::participatesInCycle;

    card = std::make_shared<LinkCard>(CGRect(0, 0, 900, 640));
    card->fill = toColor(Theme::palette().ground).withAlpha(0.92);
    // The callbacks below capture this weak pointer. The tile owns the views that store them, so a
    // strong one would make a cycle and the tile would never be freed.
    std::weak_ptr<LinkTile> weak = weak_from_this();
    card->onLayout = [weak] {
        if (auto t = weak.lock()) t->layout();
    };
    window->setContentView(card);

    frameView = std::make_shared<TermFrameView>(card->bounds());
    frameView->setGroundAlpha(0);
    frameView->setLight(true);
    frameView->setCrew("DERODADODE");
    frameView->setTitle("DERODADODE \u00B7 0");
    card->addSubview(frameView);

    strip = std::make_shared<SwitchStrip>();
    chips = std::make_shared<ChipRow>();
    filterBar = std::make_shared<FilterBar>();
    filterBar->setWantsLayer(true);
    live = std::make_shared<LiveRow>();
    rightRail = std::make_shared<RightRail>();
    scroll = std::make_shared<SwipeScrollView>();
    stream = std::make_shared<StreamView>();
    slashMenu = std::make_shared<SlashMenu>();
    reviewTray = std::make_shared<ReviewTray>();
    // The files drawer of the side-drawer slot.
    filesDrawer = FilesDrawerSlot::attach(*this);
    thoughtsDrawer = std::make_shared<ThoughtsDrawer>();
    card->addSubview(rightRail);
    card->addSubview(strip);
    card->addSubview(chips);
    card->addSubview(filterBar);
    card->addSubview(live);
    rightRail->scroll = scroll;
    scroll->setWantsLayer(true);
    stream->setWantsLayer(true);
    scroll->setDocumentView(stream);
    card->addSubview(scroll);
    // The rail holds the scroll view and is redrawn whenever the visible part moves.
    scroll->onBoundsChanged = [weak] {
        if (auto t = weak.lock()) t->rightRail->setNeedsDisplay();
    };
    scroll->onWillStartLiveScroll = [weak] {
        if (auto t = weak.lock()) t->liveScrolling = true;
    };
    scroll->onDidEndLiveScroll = [weak] {
        if (auto t = weak.lock()) {
            t->liveScrolling = false;
            t->scrollSettled = RunLoop::main().now();
        }
    };
    // A swipe to another tab ends the live scroll at once. The settle time is set far in the past,
    // so the time elapsed since it is huge and the swipe does not look like a scroll that has just
    // stopped.
    scroll->onFlip = [weak](int d) {
        if (auto t = weak.lock()) {
            t->liveScrolling = false;
            t->scrollSettled = -1e18;
            t->flip(d);
        }
    };

    hailPill = std::make_shared<LinkCard>();
    // The casts reach LinkCard's own fill and radius. They hold only because the pill is made as a
    // LinkCard just above, and retheme relies on the same thing.
    static_cast<LinkCard&>(*hailPill).fill = toColor(Theme::accent(3));
    static_cast<LinkCard&>(*hailPill).radius = 14;
    hailLabel = TextField::labelWithString("HAIL");
    hailLabel->font = Theme::display(15);
    hailLabel->textColor = toColor(Theme::ink(Theme::accent(3)));
    hailLabel->alignment = TextAlignment::center;
    card->addSubview(hailPill);
    hailPill->addSubview(hailLabel);

    hailField = std::make_shared<HailField>();
    hailField->isBordered = false;
    hailField->drawsBackground = true;
    hailField->backgroundColor = toColor(Theme::palette().panel);
    hailField->textColor = toColor(Theme::palette().text);
    hailField->usesSingleLineMode = false;
    // Zero means no limit on the number of lines.
    hailField->maximumNumberOfLines = 0;
    // The field gets a raw pointer to the hail line, which the tile owns, so that helper must not
    // be replaced while the field can still call it.
    hailField->delegate = hail_.get();
    card->addSubview(hailField);
    window->initialFirstResponder = hailField.get();

    hailBadge = TextField::labelWithString("");
    hailBadge->alignment = TextAlignment::right;
    hailBadge->setHidden(true);
    clipStrip = TextField::labelWithString("");
    clipStrip->setWantsLayer(true);
    clipStrip->layer()->cornerRadius = 9;
    clipStrip->layer()->masksToBounds = true;
    clipStrip->lineBreak = TextTruncation::end;
    clipStrip->setHidden(true);
    hostLabel = TextField::labelWithString("");
    hostLabel->font = Theme::display(12);
    hostLabel->alignment = TextAlignment::right;
    reviewTray->setHidden(true);
    card->addSubview(hailBadge);
    card->addSubview(clipStrip);
    card->addSubview(reviewTray);
    card->addSubview(hostLabel);
    card->addSubview(filesDrawer);
    card->addSubview(thoughtsDrawer);
    slashMenu->setHidden(true);
    slashMenu->setWantsLayer(true);
    card->addSubview(slashMenu);
    lightbox = std::make_shared<Lightbox>();
    lightbox->setHidden(true);
    card->addSubview(lightbox);
    stream->onImage = [weak](const Image& image, const std::string& bytes) {
        if (auto t = weak.lock()) t->showImage(image, bytes);
    };

    strip->onPick = [weak](int i) {
        if (auto t = weak.lock()) t->switchTo(i);
    };
    strip->onDrop = [weak](int i) {
        if (auto t = weak.lock()) t->unlink(i);
    };
    // Ending and ending with a restart share one confirmation; the second argument tells them
    // apart.
    strip->onEnd = [weak](int i) {
        if (auto t = weak.lock()) t->ends().confirmEnd(i, false, true);
    };
    strip->onEndRestart = [weak](int i) {
        if (auto t = weak.lock()) t->ends().confirmEnd(i, true, true);
    };
    strip->onRestartStale = [weak] {
        if (auto t = weak.lock()) t->ends().restartStaleIdle();
    };
    strip->onRestart = [weak](int i, bool fresh) {
        if (auto t = weak.lock()) t->ends().restart(i, fresh);
    };
    // The index is checked against the sessions before use, because this callback looks the tab up
    // itself instead of passing the index on.
    strip->onOpenTerminal = [weak](int i) {
        auto t = weak.lock();
        if (t && i >= 0 && i < int(t->sessions.size()) && t->onReveal) t->onReveal(t->sessions[size_t(i)].pid);
    };
    strip->onMove = [weak](int i) {
        auto t = weak.lock();
        if (t && i >= 0 && i < int(t->sessions.size()) && t->onMove) t->onMove(t->sessions[size_t(i)].pid);
    };
    strip->onContentEnd = [weak](double x) {
        if (auto t = weak.lock()) {
            // Turns an x inside the strip into one inside the rail by way of the card, with a gap
            // of 8. For x = 300, a strip at 20 and a rail at 10 the bar starts at 300 + 20 + 8 -
            // 10 = 318.
            t->rightRail->barStartX = x + t->strip->frame().minX() + 8 - t->rightRail->frame().minX();
            t->rightRail->setNeedsDisplay();
        }
    };
    // Picking a command only fills the hail line, with a space at the end ready for its argument;
    // it sends nothing. A command with an argument hint also flashes that hint.
    slashMenu->onPick = [weak](const SlashCommand& c) {
        if (auto t = weak.lock()) {
            t->setHailText("/" + c.name + " ");
            t->slashMenu->setHidden(true);
            if (c.argumentHint) t->flash("/" + c.name + " " + *c.argumentHint);
        }
    };
    strip->onAdd = [weak](View& view, CGPoint point) {
        if (auto t = weak.lock()) t->agentsMenuView().offerAgents(view, point);
    };
    chips->onModel = [weak](View& view, CGPoint point) {
        if (auto t = weak.lock()) t->controls().modelMenu()->popUp(nullptr, point, &view);
    };
    chips->onMode = [weak](View& view, CGPoint point) {
        if (auto t = weak.lock()) t->controls().modeMenu()->popUp(nullptr, point, &view);
    };
    stream->onAnswer = [weak](int code) {
        if (auto t = weak.lock()) t->answer(code);
    };
    stream->onOpenSubagent = [weak](const std::string& id) {
        if (auto t = weak.lock()) t->subagentDrill().openSubagent(id);
    };
    // Gives nothing when the tile is gone, no tab is current, or the tab has no known folder.
    stream->cwdForPaths = [weak]() -> std::optional<std::string> {
        auto t = weak.lock();
        auto* tab = t ? t->currentTab() : nullptr;
        return tab ? tab->cwd : std::nullopt;
    };
    stream->onPathMissing = [weak](const std::string& path) {
        if (auto t = weak.lock()) t->flash("NOT FOUND \u00B7 " + UnicodeText::upper(path));
    };
    reviewTray->onSend = [weak] {
        if (auto t = weak.lock()) t->review().sendReview();
    };
    reviewTray->onClear = [weak] {
        if (auto t = weak.lock()) t->review().clearReview(true);
    };
    reviewTray->onList = [weak] {
        if (auto t = weak.lock()) t->review().reviewMenu();
    };
    stream->onComment = [weak](const DiffRef& ref, const CGRect& rect) {
        if (auto t = weak.lock()) t->review().openNote(ref, rect);
    };
    // Needs the card, so it cannot be made in the constructor, and it must exist before the first
    // retheme, which uses its pill unchecked.
    talk_ = std::make_unique<PushToTalk>(*this, *card);
    frameView->setOnCap([weak] {
        if (auto t = weak.lock()) t->setFiles(!t->filesOpen);
    });
    chips->onFilter = [weak] {
        if (auto t = weak.lock()) t->toggleFilter();
    };
    filterBar->onChange = [weak](const FilterBar::Kinds& kinds, const std::string& query) {
        auto t = weak.lock();
        if (!t) return;
        // The chip shows an active filter when fewer than 6 kinds are chosen or the query is more
        // than spaces. Six kinds with a query of two spaces count as no filter; five kinds with an
        // empty query count as one.
        t->chips->setFilter(t->filterOpen, kinds.size() < 6 || !UnicodeText::trimSpaces(query).empty());
        TileMotion::fade(*t->stream, 0.3, "filter");
        t->stream->kinds = kinds;
        t->stream->query = query;
        t->stream->relayout();
        // The filter changes how much the stream holds, so the view goes back to the end instead
        // of keeping an old offset.
        t->stream->scrollToEnd(*t->scroll, false);
    };

    live->setHidden(true);
    live->setAlphaValue(0);
    filterBar->setHidden(!filterOpen);
    filterBar->setAlphaValue(filterOpen ? 1 : 0);
    chips->setFilter(filterOpen, false);
    clip_ = std::make_unique<ClipStrip>(*this);
    remote_ = std::make_unique<RemoteTabs>(*this);
    keys_.install(weak_from_this());
    themeObserver = NotificationCenter::defaultCenter().addObserver(Theme::paletteDidChange, [weak](const Notification&) {
        if (auto t = weak.lock()) t->retheme();
    });
    // The views were made above with the standard look, so the cassette look has to be put on once
    // here. Later changes arrive through the observer.
    if (Theme::cassette) retheme();
    ideas_->zeraThoughts();
    layout();
    restPlaceholder();
    AgentsMenuView::probeAgents();
    AgentsMenuView::refreshRecentProjects();
    // Drives refresh once a second until close or the destructor cancels it.
    timer = RunLoop::main().everyAligned(1.0, [weak] {
        if (auto t = weak.lock()) t->refresh();
    });
}

void LinkTile::showImage(const Image& image, const std::string& bytes) {
    // Taking the lightbox out and adding it again puts it above views that joined the card after
    // it.
    lightbox->removeFromSuperview();
    card->addSubview(lightbox);
    const CGRect b = card->bounds();
    // The same inset as in layout; keep the two alike, or the lightbox would jump at the next
    // resize. A 900 x 640 card gives 876 x 604 at (20, 32), which leaves 4 at the right and
    // bottom. The width and height stop at 0 for a very small card.
    lightbox->setFrame(CGRect(20, 32, std::max(b.width() - 24, 0.0), std::max(b.height() - 36, 0.0)));
    lightbox->show(image, bytes);
}

// Cuts the tile off from what could still call into it: the keys, the theme observer, the timer, a
// held hail, the microphone and the lanes. Ids are set to 0 so that the destructor does not cancel
// them again.
void LinkTile::close() {
    closed_ = true;
    ideas_->close();
    keys_.remove();
    if (themeObserver) NotificationCenter::defaultCenter().removeObserver(themeObserver);
    themeObserver = 0;
    if (timer) RunLoop::main().cancel(timer);
    timer = 0;
    hail_->dropHeld();
    // A capture in flight lets go of the microphone with its tile.
    if (talk_) talk_->close();
    // A lane is shared, so one that outlives the tile must no longer report to it.
    for (auto& s : sessions)
        if (s.lane) s.lane->onChange = nullptr;
}

// Places everything from the card's current bounds. An open drawer's allowance goes into the
// placing of the top rows, and the stream is then laid out according to whether the live row is
// showing.
void LinkTile::layout() {
    const CGRect b = card->bounds();
    const double W = b.width(), H = b.height();
    const double drawer = TileLayout::drawerAllowance(filesOpen, filesWidth);
    const auto top = TileLayout::top(W, H, drawer);
    auto cg = [](const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); };
    frameView->setFrame(CGRect(0, 0, W, H));
    strip->setFrame(cg(top.strip));
    lightbox->setFrame(CGRect(20, 32, std::max(W - 24, 0.0), std::max(H - 36, 0.0)));
    chips->setFrame(cg(top.chips));
    filterBar->setFrame(cg(top.filter));
    layoutStream(!live->isHidden());
    layoutHail();
}

// Puts the current theme on views that already exist. It must undo as well as apply, because a
// switch can go either way between the cassette look and the standard one.
void LinkTile::retheme() {
    const auto& palette = Theme::palette();
    card->fill = toColor(palette.ground).withAlpha(0.92);
    auto& pill = static_cast<LinkCard&>(*hailPill);
    hailField->backgroundColor = toColor(palette.panel);
    hailField->textColor = toColor(palette.text);
    strip->retheme();
    lightbox->retheme();
    FilesDrawerSlot::retheme(*this);
    // Setting the state it already has makes the microphone pill take its colours again.
    talk_->pill().setState(talk_->pill().state());
    if (Theme::cassette) {
        pill.fill = Color::clear();
        hailLabel->setStringValue(">");
        hailLabel->font = Font::monospacedSystem(20, Font::Weight::bold);
        hailLabel->textColor = toColor(palette.primary);
        hailLabel->setWantsLayer(true);
        hailLabel->layer()->shadowColor = toColor(palette.primary);
        hailLabel->layer()->shadowOpacity = 1;
        hailLabel->layer()->shadowRadius = 6;
        hailLabel->layer()->shadowOffset = CGSize(0, 0);
        hailField->font = Font::monospacedSystem(14, Font::Weight::medium);
        // Replaces the opaque panel colour set above, which the standard look keeps as it is.
        hailField->backgroundColor = toColor(palette.panel).withAlpha(0.55);
    } else {
        pill.fill = toColor(Theme::accent(3));
        hailLabel->setStringValue("HAIL");
        hailLabel->font = Theme::display(15);
        hailLabel->textColor = toColor(Theme::ink(Theme::accent(3)));
        // Takes off the glow the cassette look leaves on the label's layer. A label that never had
        // a layer has nothing to take off.
        if (hailLabel->layer()) hailLabel->layer()->shadowOpacity = 0;
        hailField->font = Font::system(14);
    }
    setPlaceholder(placeholder);
    for (View* v : std::initializer_list<View*>{card.get(), hailPill.get(), frameView.get(), chips.get(), live.get(),
                                                 rightRail.get(), strip.get(), filterBar.get(), &talk_->pill(), hailField.get()}) {
        v->setNeedsLayout();
        v->setNeedsDisplay();
    }
    stream->relayout();
    stream->setNeedsDisplay();
    layout();
}

// The text is also kept in the tile, so that retheme can put the same one back after changing the
// field's font.
void LinkTile::setPlaceholder(const std::string& text) {
    placeholder = text;
    hailField->placeholderString = text;
    hailField->setNeedsDisplay();
}

// Works out the text shown when nothing is being flashed. An example prompt is picked only for a
// tab that can take one: not exited, not read-only, and with no ghost set. In the other cases the
// example stays empty and the tab rules choose the words.
void LinkTile::restPlaceholder() {
    std::optional<TabFacts> tab;
    if (auto* s = currentTab()) tab = facts(*s);
    auto hosts = UserDefaults::standard().stringArray("remote.hosts").value_or(std::vector<std::string>{});
    std::string example;
    if (tab && tab->state != "exited" && !TabRules::readOnly(*tab) && !ghost) {
        // Seeded once and shared by all tiles. The last prompt is handed to the pick and then
        // replaced by the new one.
        static std::mt19937 rng{std::random_device{}()};
        example = HailPrompts::pick(lastPrompt, rng);
        lastPrompt = example;
    }
    setPlaceholder(TabRules::restPlaceholder(tab, hosts, ghost, example));
}

void LinkTile::flash(const std::string& text) {
    setPlaceholder(text);
    if (flashReset) RunLoop::main().cancel(flashReset);
    std::weak_ptr<LinkTile> weak = weak_from_this();
    flashReset = RunLoop::main().after(3.5, [weak] {
        if (auto t = weak.lock()) {
            // The timer has fired, so its id is cleared before the next flash could try to cancel
            // it.
            t->flashReset = 0;
            t->restPlaceholder();
        }
    });
}

// The names keep the order of the sessions, so a position here is also the tab's index.
std::vector<std::string> LinkTile::tabNames() const {
    std::vector<std::string> out;
    for (const auto& s : sessions) out.push_back(s.name);
    return out;
}

}  // namespace vorn
