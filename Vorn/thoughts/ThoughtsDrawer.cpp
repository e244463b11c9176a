/*
 * Draws the list of ideas and turns clicks, keys and menu picks into calls on the host's
 * callbacks. The host's refresh brings data in: it rebuilds the rows when their signature changed,
 * and the table then asks viewFor for cells. paint rebuilds the header and the pills at the foot,
 * storing each pill's rectangle with its action so that mouseDown can find it. Pills,
 * double-clicks and menus act on ids rather than row numbers, because a refresh can reorder the
 * rows. Closures that can outlive the drawer hold it weakly.
 */
#include "Vorn/thoughts/ThoughtsDrawer.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/Window.h"
#include "Vorn/widgets/HailCell.h"
#include "Vorn/widgets/MenuAction.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

namespace {

constexpr double kFlash = 1.6;
// Shared by the cell's constructor and viewFor: the table finds a cell to reuse by this
// identifier, so both must use the same one.
const std::string kCellID = "idea";

Color textColour(double alpha) { return toColor(Theme::palette().text).withAlpha(alpha); }

// The waiting colour is fixed, while the others follow the theme. The switch has no default, so a
// compiler can warn when a new glyph is left out, and the last return covers a value outside the
// enum.
Color glyphColour(ThoughtsDrawerRows::Glyph glyph) {
    using G = ThoughtsDrawerRows::Glyph;
    switch (glyph) {
    case G::waiting: return Color::rgb(1, 176.0 / 255, 0, 1);
    case G::partner:
    case G::promoted: return toColor(Theme::palette().primary);
    case G::inbox: return textColour(0.6);
    case G::done: return toColor(Theme::accent(1));
    case G::dropped: return textColour(0.4);
    }
    return textColour(1);
}

std::shared_ptr<TextField> label() {
    auto l = TextField::labelWithString("");
    l->lineBreak = TextTruncation::end;
    return l;
}

// Names what a click will do, not what is shown now.
std::string statusItemTitle(bool showAll) { return showAll ? "SHOW OPEN ONLY" : "SHOW DONE + DROPPED"; }

}  // namespace

IdeaRowCell::IdeaRowCell() { identifier = kCellID; }

void IdeaRowCell::draw(GraphicsContext& ctx, const CGRect&) {
    const CGRect b = bounds();
    const double metaH = TextLayout::metricsOf(Font::monospacedSystem(9.5)).lineHeight();
    const CGRect metaRect(6, b.height() - 4 - metaH, std::max(0.0, b.width() - 10), metaH);
    const CGRect titleRect(6, 3, std::max(0.0, b.width() - 10), std::max(0.0, metaRect.minY() - 1 - 3));
    ctx.saveGState();
    // The wrapped title is limited to two lines but not to a height, so the clip keeps tall glyphs
    // off the meta line.
    ctx.clipToRect(titleRect);
    TextLayout::Options wrap;
    wrap.width = titleRect.width();
    wrap.wraps = true;
    wrap.maximumLines = 2;
    TextLayout(title, wrap).draw(ctx.cairo(), titleRect.origin);
    ctx.restoreGState();
    TextLayout::Options one;
    one.truncation = TextTruncation::end;
    drawText(ctx, meta, metaRect, one);
}

// Builds the subviews first and calls retheme last, since retheme and the paint inside it use the
// layer, the labels, the switch, the jot field and the table. No shared pointer owns the drawer
// yet, so the pill actions made by this first paint hold an empty weak pointer and do nothing; a
// later paint, from layout or refresh, replaces them with working ones.
ThoughtsDrawer::ThoughtsDrawer(CGRect frame) : View(frame) {
    identifier = "thoughts-drawer";
    setWantsLayer(true);
    layer()->cornerRadius = 12;
    layer()->borderWidth = 2;
    now = [] { return RunLoop::main().clock().wallNow(); };

    header = label();
    sub = label();
    switcher = std::make_shared<DrawerSwitch>("FILES", "\u2318\u21E7E");

    jot = std::make_shared<TextField>();
    jot->identifier = "thoughts-jot";
    jot->cell = std::make_shared<SpelledFieldCell>();
    jot->isEditable = true;
    jot->isSelectable = true;
    jot->isBordered = true;
    jot->drawsBackground = false;
    jot->usesSingleLineMode = true;
    jot->font = Font::system(12);
    jot->placeholderString = "Jot a thought \u2014 Return keeps it";
    jot->delegate = this;

    table = std::make_shared<TableView>();
    table->identifier = "thoughts-table";
    table->rowHeight = 52;
    table->dataSource = this;
    table->doubleAction = [this] { openSelected(); };
    auto context = Menu::make();
    context->delegate = this;
    table->setMenu(context);

    scroll = std::make_shared<ScrollView>();
    scroll->hasVerticalScroller = true;
    scroll->setDocumentView(table);

    for (auto v : std::vector<std::shared_ptr<View>>{header, switcher, sub, jot, scroll}) addSubview(v);
    retheme();
}

// Both menus are held by shared pointers and may outlive the drawer, so their delegate is cleared
// before it would dangle.
ThoughtsDrawer::~ThoughtsDrawer() {
    if (auto m = table ? table->menu() : nullptr) m->delegate = nullptr;
    if (popped) popped->delegate = nullptr;
}

// Gives an empty pointer instead of throwing while no shared pointer owns the drawer, as during
// construction. A closure made then finds nothing to lock and does nothing.
std::weak_ptr<ThoughtsDrawer> ThoughtsDrawer::weakSelf() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<ThoughtsDrawer>(self) : std::weak_ptr<ThoughtsDrawer>{};
}

// Colours are baked into the cells' attributed strings and the pill layers, so a theme change has
// to reload the table and repaint, even though the rows themselves stay the same.
void ThoughtsDrawer::retheme() {
    const auto& p = Theme::palette();
    layer()->backgroundColor = toColor(p.ground);
    layer()->borderColor = toColor(Theme::alertActive ? p.alert : p.band);
    jot->textColor = toColor(p.text);
    table->reloadData();
    paint();
}

void ThoughtsDrawer::resizeSubviews(CGSize) { layout(); }

// Fixed bands from the top, with the list taking the rest down to 40 points above the bottom,
// where the pills go. At a height of 600 the scroll view runs from 78 to 560. The header ends
// where the switch begins, at the width less 108.
void ThoughtsDrawer::layout() {
    const double W = bounds().width(), H = bounds().height();
    header->setFrame(CGRect(12, 8, std::max(0.0, W - 120), 20));
    switcher->setFrame(CGRect(W - 108, 11, 96, 16));
    sub->setFrame(CGRect(12, 28, std::max(0.0, W - 24), 16));
    jot->setFrame(CGRect(8, 48, std::max(0.0, W - 16), 24));
    scroll->setFrame(CGRect(4, 78, std::max(0.0, W - 8), std::max(0.0, H - 118)));
    // Has to follow the scroll view's new frame, whose inner width it takes; the table keeps its
    // own height.
    table->setFrameSize(CGSize{scroll->bounds().width(), table->frame().height()});
    paint();
}

// Throws the pill layers and hit rectangles away and makes them anew, so it can be called at any
// time after a change of size, theme or project. It also rewrites the counts line, which ends a
// flash early.
void ThoughtsDrawer::paint() {
    const std::string project =
        root ? UnicodeText::upper(AgentRecord::projectName(*root)) : std::string("\u2014");
    header->setAttributedStringValue(
        AttributedString("THOUGHTS \u00B7 " + project, TextAttributes{Theme::display(15), toColor(Theme::accent(1)), 1.2}));
    switcher->paint();
    paintSub();

    for (auto& l : pillLayers) l->removeFromSuperlayer();
    pillLayers.clear();
    pills.clear();
    const double W = bounds().width(), H = bounds().height();
    const auto rects = ThoughtsDrawerRows::pillRects(W, H, pillH);
    const double scale = window() && window()->screen() ? window()->screen()->backingScaleFactor : 2;
    auto weak = weakSelf();
    struct PillKind {
        const char* label;
        int accent;
        std::function<void(CGPoint)> action;
    };
    // Paired by position with the rectangles from pillRects, so the order here is the order on
    // screen. Each action receives its pill's top left corner, where HAND and the last pill open
    // their menus.
    const PillKind kinds[4] = {
        {"OPEN", 1, [weak](CGPoint) { if (auto d = weak.lock()) d->openSelected(); }},
        {"REFINE", 3,
         [weak](CGPoint) {
             auto d = weak.lock();
             if (!d) return;
             auto id = d->selectedID();
             if (!id) return d->flashNone();
             if (d->onRefine) d->onRefine(*id);
         }},
        {"HAND", 1, [weak](CGPoint at) { if (auto d = weak.lock()) d->handMenu(at); }},
        {"\u22EF", 1,
         [weak](CGPoint at) {
             auto d = weak.lock();
             if (!d) return;
             auto menu = Menu::make();
             // Opens without a selection too, with just the items that need no idea, whereas
             // REFINE and HAND flash a hint instead.
             d->fill(*menu, d->selectedID());
             d->popped = menu;
             menu->popUp(nullptr, at, d.get());
         }},
    };
    for (int i = 0; i < 4; ++i) {
        const Rect& r = rects[size_t(i)];
        const CGRect rect(r.x, r.y, r.w, r.h);
        const SRGBColour fill = Theme::accent(kinds[i].accent);
        auto pill = Layer::make();
        pill->setFrame(rect);
        pill->cornerRadius = 12;
        pill->backgroundColor = toColor(fill);
        auto text = TextLayer::make();
        // A display face wider than the one the pills were drawn for (a fall-back) gets the pill's
        // whole width, and a smaller size only when even that is too narrow.
        const Color ink = toColor(Theme::ink(fill));
        // Measured at the full size of 13; a label scale of 0.8 would then draw it at 10.4.
        const double textW = TextLayout(AttributedString(kinds[i].label, TextAttributes{Theme::display(13), ink, 1}), {}).size().width;
        const auto label = ThoughtsDrawerRows::pillLabel(r.w, r.h, textW);
        text->setFrame(CGRect(label.frame.x, label.frame.y, label.frame.w, label.frame.h));
        text->attributedString = AttributedString(kinds[i].label, TextAttributes{Theme::display(13 * label.scale), ink, 1});
        text->alignmentMode = TextAlignment::center;
        text->contentsScale = scale;
        pill->addSublayer(text);
        layer()->addSublayer(pill);
        pills.push_back({rect, kinds[i].label, kinds[i].action});
        // The text layer is listed as well as its pill, so the next paint detaches both.
        pillLayers.push_back(pill);
        pillLayers.push_back(text);
    }
    setNeedsDisplay();
}

// Without a project the counts are withheld, as the stored ones may belong to the project shown
// before.
void ThoughtsDrawer::paintSub() {
    const std::optional<ThoughtsDrawerRows::Counts> c = root ? std::optional(counts) : std::nullopt;
    sub->setAttributedStringValue(
        AttributedString(ThoughtsDrawerRows::countsLine(c), TextAttributes{Font::monospacedSystem(10), textColour(0.5)}));
}

// Meant to be called often: as long as the signature is the same it returns before the ideas file
// is read. A missing file leaves the modification time empty, so creating or deleting the file
// also changes the signature's input. Without a root the list is emptied.
void ThoughtsDrawer::refresh(const std::optional<std::string>& newRoot, const IdeaSidecar& sidecar, int version,
                             const std::function<bool(const std::string&)>& partnerLive, bool force) {
    std::optional<int64_t> mtime;
    if (newRoot)
        if (auto a = FileSystem::attributes(Ideas::file(*newRoot)))
            mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(a->modified.time_since_epoch()).count();
    const std::string sig = ThoughtsDrawerRows::signature(newRoot, mtime, version, showAll);
    if (!force && sig == lastSig) return;
    lastSig = sig;
    root = newRoot;
    if (!root) {
        rows.clear();
        table->reloadData();
        paint();
        return;
    }
    const Ideas::Doc doc = Ideas::load(*root);
    // Read before the rows are replaced, because the table knows just a row number. If idea 7
    // moves from row 2 to row 0, it is found again by its id; if it has left the list, nothing
    // stays selected.
    const auto kept = selectedID();
    rows = ThoughtsDrawerRows::rows(doc, *root, sidecar, showAll, partnerLive);
    table->reloadData();
    table->deselectAll();
    if (kept)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].idea.id == *kept) table->selectRow(int(i));
    // Also draws the counts line, still with the earlier counts, so that line is painted again
    // once the new ones are set.
    paint();
    counts = ThoughtsDrawerRows::counts(doc, rows);
    paintSub();
}

// The row number is checked against the rows, so a selection beyond a shortened list counts as
// none.
std::optional<int64_t> ThoughtsDrawer::selectedID() const {
    const int i = table->selectedRow();
    if (i < 0 || i >= int(rows.size())) return std::nullopt;
    return rows[size_t(i)].idea.id;
}

// The pointer leads into the rows and holds until the next refresh; callers copy what a closure
// will need later. Null when the id is not listed.
const ThoughtsDrawer::Row* ThoughtsDrawer::rowFor(int64_t id) const {
    for (const auto& r : rows)
        if (r.idea.id == id) return &r;
    return nullptr;
}

// Shared by the OPEN pill, the double-click and the menu item. Without a selected idea it does
// nothing, and an idea with no usable spec path opens the ideas file instead.
void ThoughtsDrawer::openSelected() {
    if (!root || !onOpen) return;
    const auto id = selectedID();
    const Row* row = id ? rowFor(*id) : nullptr;
    if (!row) return;
    // The idea's file path comes from a file anyone edits: only a plain path under specs/ is opened.
    if (row->idea.spec && Ideas::safeSpecPath(*row->idea.spec))
        onOpen(Ideas::draneFolder(*root) + "/" + *row->idea.spec);
    else
        onOpen(Ideas::file(*root));
}

void ThoughtsDrawer::flashNone() {
    sub->setAttributedStringValue(
        AttributedString("PICK A THOUGHT FIRST", TextAttributes{Font::monospacedSystem(10), textColour(0.5)}));
    // Lets the latest flash alone restore the line. With clicks at 0 and 1 second, the first timer
    // fires at 1.6, finds a newer token and leaves the text; the second restores the counts at
    // 2.6.
    const uint64_t token = ++flashToken_;
    auto weak = weakSelf();
    RunLoop::main().after(kFlash, [weak, token] {
        if (auto d = weak.lock(); d && d->flashToken_ == token) d->paintSub();
    });
}

// The id is fixed when the menu opens, so a refresh or a new selection meanwhile does not change
// which idea is handed over. The tab's name is for show: the callback gets the id and the manner,
// and the host picks the tab.
void ThoughtsDrawer::handMenu(CGPoint at) {
    const auto id = selectedID();
    if (!id) return flashNone();
    auto weak = weakSelf();
    auto menu = Menu::make();
    const int64_t v = *id;
    menu->addItem(MenuAction::item(handTarget + " \u00B7 NEXT (after its current work)", [weak, v] {
        if (auto d = weak.lock(); d && d->onHand) d->onHand(v, "next");
    }));
    menu->addItem(MenuAction::item(handTarget + " \u00B7 CONTEXT (fold into what it's doing)", [weak, v] {
        if (auto d = weak.lock(); d && d->onHand) d->onHand(v, "context");
    }));
    popped = menu;
    menu->popUp(nullptr, at, this);
}

// Adds items without clearing the menu, so the caller passes an empty one. The items copy the id
// and never the row, which a refresh may destroy while the menu is open. OPEN is the exception: it
// acts on the selection at the moment it is picked.
void ThoughtsDrawer::fill(Menu& menu, std::optional<int64_t> id) {
    auto weak = weakSelf();
    const Row* row = id ? rowFor(*id) : nullptr;
    if (row) {
        const int64_t v = row->idea.id;
        const Ideas::Status status = row->idea.status;
        const bool hasSpec = row->idea.spec.has_value();
        menu.addItem(MenuAction::item("OPEN", [weak] {
            if (auto d = weak.lock()) d->openSelected();
        }));
        menu.addItem(MenuAction::item(row->partnerLive ? "REFINE \u2014 back to its partner" : "REFINE with a design partner",
                                      [weak, v] {
                                          if (auto d = weak.lock(); d && d->onRefine) d->onRefine(v);
                                      }));
        for (const char* how : {"next", "context"})
            menu.addItem(MenuAction::item("HAND \u2192 " + handTarget + " \u00B7 " + UnicodeText::upper(how),
                                          [weak, v, how = std::string(how)] {
                                              if (auto d = weak.lock(); d && d->onHand) d->onHand(v, how);
                                          }));
        menu.addItem(MenuItem::separator());
        auto mark = [weak, v](Ideas::Status s) {
            return [weak, v, s] {
                if (auto d = weak.lock(); d && d->onMark) d->onMark(v, s);
            };
        };
        if (status != Ideas::Status::done) menu.addItem(MenuAction::item("DONE \u2014 it landed", mark(Ideas::Status::done)));
        if (status != Ideas::Status::dropped)
            menu.addItem(MenuAction::item("DROP \u2014 kept in the file, out of the list", mark(Ideas::Status::dropped)));
        // An idea with a spec goes back to promoted and one without to the inbox, so reopening
        // does not lose the fact that it has a spec.
        if (status == Ideas::Status::done || status == Ideas::Status::dropped)
            menu.addItem(MenuAction::item("REOPEN", mark(hasSpec ? Ideas::Status::promoted : Ideas::Status::inbox)));
        menu.addItem(MenuItem::separator());
    }
    // Flips the flag and clears the signature; the list itself changes at the host's next refresh,
    // which then cannot return early.
    menu.addItem(MenuAction::item(statusItemTitle(showAll), [weak] {
        if (auto d = weak.lock()) {
            d->showAll = !d->showAll;
            d->lastSig.clear();
        }
    }));
    if (root) {
        // Copied now, so the item opens the queue of the project the menu was made for, even if
        // the drawer has moved to another.
        const std::string file = Ideas::file(*root);
        menu.addItem(MenuAction::item("OPEN THE QUEUE (.drane/IDEAS.md)", [weak, file] {
            if (auto d = weak.lock(); d && d->onOpen) d->onOpen(file);
        }));
    }
}

int ThoughtsDrawer::numberOfRows(TableView&) { return int(rows.size()); }

// A reused cell still carries another idea's content, so the title, meta and alpha are all set
// again. One reading of the clock serves both the alpha and the age in the meta line.
std::shared_ptr<View> ThoughtsDrawer::viewFor(TableView& t, int i) {
    auto cell = std::dynamic_pointer_cast<IdeaRowCell>(t.makeView(kCellID));
    if (!cell) cell = std::make_shared<IdeaRowCell>();
    if (i < 0 || i >= int(rows.size())) return cell;
    const Row& row = rows[size_t(i)];
    const Time at = now();
    cell->textAlpha = ThoughtsDrawerRows::textAlpha(row.idea, at);
    const auto glyph = ThoughtsDrawerRows::glyph(row);
    cell->title = AttributedString(std::string(ThoughtsDrawerRows::glyphText(glyph)) + " ",
                                   TextAttributes{Font::system(12, Font::Weight::bold), glyphColour(glyph)});
    cell->title.append(row.idea.text, TextAttributes{Font::system(12.5, Font::Weight::medium), textColour(cell->textAlpha)});
    cell->meta = AttributedString(ThoughtsDrawerRows::meta(row, at),
                                  TextAttributes{Font::monospacedSystem(9.5), textColour(0.45)});
    cell->setNeedsDisplay();
    return cell;
}

// True tells the field that the key was handled here. Return on blank text is swallowed without
// making an idea, and other commands keep the field's usual behaviour.
bool ThoughtsDrawer::doCommandBySelector(TextField& field, const std::string& selector) {
    if (&field != jot.get()) return false;
    if (selector == "insertNewline:") {
        const std::string text(UnicodeText::trimWhite(field.stringValue()));
        if (text.empty()) return true;
        // The text is already copied, so the field can be emptied first and is clear by the time
        // the callback runs.
        field.setStringValue("");
        if (onJot) onJot(text);
        return true;
    }
    if (selector == "cancelOperation:") {
        field.setStringValue("");
        return true;
    }
    return false;
}

void ThoughtsDrawer::menuNeedsUpdate(Menu& menu) {
    menu.removeAllItems();
    const int clicked = table->clickedRow();
    if (clicked >= 0 && clicked < int(rows.size())) {
        // Selects the clicked row first, since OPEN in this menu works on the selection and must
        // mean the same idea as the other items.
        table->selectRow(clicked);
        fill(menu, rows[size_t(clicked)].idea.id);
    } else {
        fill(menu, std::nullopt);
    }
}

void ThoughtsDrawer::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& pill : pills)
        if (pill.rect.contains(p)) {
            // A copy, because the action may lead to a paint, which clears the pills and would
            // destroy the function while it runs. Returning at once also keeps the loop off the
            // changed list.
            const auto action = pill.action;
            return action(pill.rect.origin);
        }
    View::mouseDown(e);
}

}  // namespace vorn
