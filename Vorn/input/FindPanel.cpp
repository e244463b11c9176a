/*
 * Opens, fills and dismisses the find panel. toggle stores the candidates and callback, then open
 * builds the views; later text changes go through filter, which ranks `all` into `shown` and
 * clamps `selected`, and on to layout, which resizes the panel and rebuilds the visible rows.
 * Arrow keys skip the ranking and call layout alone. A choice by key or click ends in go, which
 * closes the panel before it calls back.
 */
#include "Vorn/input/FindPanel.h"

#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/ui/Application.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/layout/FindList.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

Color colour(const SRGBColour& c, double alpha = 1) { return Color::rgb(c.r, c.g, c.b, c.a * alpha); }

std::shared_ptr<TextField> label(const std::string& text, const Font& font, const Color& color, const CGRect& frame,
                                 TextAlignment alignment = TextAlignment::left) {
    auto l = TextField::labelWithString(text);
    l->font = font;
    l->textColor = color;
    l->alignment = alignment;
    l->lineBreak = TextTruncation::end;
    l->setFrame(frame);
    return l;
}

// Wraps around the theme's accents: with three of them, n = 4 gives index 1. `n` must not be
// negative, since a negative remainder would turn into a huge index. A theme without accents falls
// back to the primary colour.
SRGBColour accentAt(int n) {
    auto accents = Theme::accents();
    if (accents.empty()) return Theme::palette().primary;
    return accents[size_t(n % int(accents.size()))];
}

}  // namespace

// The delegates are set from plain `this`, and the panel and field are shared objects that may
// outlive it, so both are detached here. The panel's goes before orderOut, so hiding it cannot
// call back into a half-destroyed object.
FindPanel::~FindPanel() {
    if (panel) {
        panel->delegate = nullptr;
        panel->orderOut();
    }
    if (field) field->delegate = nullptr;
}

void FindPanel::toggle(const CGRect& near, std::vector<WindowSearch::Candidate> candidates, OnGo callback) {
    // The second call only closes; its candidates and callback are dropped.
    if (panel) return close(true);
    all = std::move(candidates);
    onGo = std::move(callback);
    // Must be read before open activates this application, or the app to return to would be Vorn
    // itself.
    previousApp = NSWorkspace::shared().frontmostApplication();
    open(near);
}

void FindPanel::open(const CGRect& near) {
    using namespace FindList;
    width = std::max(minWidth, near.width());
    // y grows upward, so minY is the lower edge. This top edge stays fixed while the list changes
    // length: for minY 800 it is 794, and a panel 200 high then starts at y 594.
    anchorTop = near.minY() - 6;
    anchorX = near.minX();
    const Palette& palette = Theme::palette();
    auto firstAccent = accentAt(0);

    auto p = std::make_shared<KeyPanel>(CGRect(anchorX, anchorTop - 200, width, 200), WindowStyle::borderless);
    p->isOpaque = false;
    p->backgroundColor = Color::clear();
    p->setLevel(WindowLevel::floating);
    p->hasShadow = true;
    p->isReleasedWhenClosed = false;
    p->collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::transient;
    p->delegate = this;

    auto content = View::make();
    content->setWantsLayer(true);
    content->layer()->backgroundColor = colour(palette.ground, 0.97);
    content->layer()->cornerRadius = 14;
    content->layer()->borderWidth = 3;
    content->layer()->borderColor = colour(firstAccent);
    p->setContentView(content);

    fieldWell = View::make();
    fieldWell->identifier = "find.well";
    fieldWell->setWantsLayer(true);
    fieldWell->layer()->backgroundColor = colour(palette.panel);
    fieldWell->layer()->cornerRadius = 17;
    fieldWell->layer()->borderWidth = 2;
    fieldWell->layer()->borderColor = colour(firstAccent);
    fieldWell->layer()->addSublayer(magnifier(colour(firstAccent), CGPoint(13, 8)));
    content->addSubview(fieldWell);

    field = std::make_shared<TextField>();
    field->identifier = "find.field";
    field->isEditable = true;
    field->isSelectable = true;
    field->isBordered = false;
    field->drawsBackground = false;
    field->textColor = colour(palette.text);
    field->font = Theme::display(19);
    field->placeholderAttributedString =
        AttributedString("Find a window or tab", {Font::system(17), colour(palette.text, 0.35)});
    field->delegate = this;
    fieldWell->addSubview(field);

    listView = View::make();
    listView->identifier = "find.list";
    content->addSubview(listView);

    // layout returns early while `panel` is null, so it is assigned before filter. That first pass
    // replaces the provisional height of 200 before the panel is shown; the field can take the
    // typing once the panel is key.
    panel = p;
    filter();
    Application::shared().activate(true);
    panel->makeKeyAndOrderFront();
    panel->makeFirstResponder(field.get());
}

void FindPanel::close(bool reactivate) {
    // `panel` is emptied first, so isOpen is already false and a nested close finds nothing to
    // hide.
    auto closing = std::move(panel);
    panel = nullptr;
    if (closing) {
        // Without this, losing key while hiding could run windowDidResignKey, whose close(false)
        // would discard previousApp before it is activated below.
        closing->delegate = nullptr;
        closing->orderOut();
    }
    if (field) field->delegate = nullptr;
    auto previous = std::move(previousApp);
    previousApp = nullptr;
    // Only a plain dismissal (toggle or Escape) hands focus back. After a choice or a loss of
    // focus, another window is meant to have it.
    if (reactivate && previous) previous->activate(false);
}

void FindPanel::filter() {
    shown = WindowSearch::rank(field ? field->stringValue() : "", all);
    // Keeps the selection inside a shorter list: 5 with three results becomes 2. An empty list
    // gives 0, which names no row, so users of `selected` still check the count.
    selected = std::clamp(selected, 0, std::max(0, int(shown.size()) - 1));
    layout();
}

void FindPanel::layout() {
    using namespace FindList;
    if (!panel || !panel->contentView() || !field || !listView) return;
    const Palette& palette = Theme::palette();
    int count = int(shown.size());
    double listH = listedRows(count) * rowH;
    double height = panelHeight(count);
    panel->setFrame(CGRect(anchorX, anchorTop - height, width, height), false);
    panel->contentView()->setFrame(CGRect(0, 0, width, height));
    // Heights stack from the bottom: padding, list, padding, then the field, so the field stays at
    // the top whatever the list's length.
    fieldWell->setFrame(CGRect(pad, listH + 2 * pad, width - 2 * pad, fieldH));
    field->setFrame(CGRect(40, 2, width - 72, 30));
    listView->setFrame(CGRect(pad, pad, width - 2 * pad, listH));
    listView->removeAllSubviews();
    double listW = width - 2 * pad;
    if (shown.empty()) {
        auto notice = label("NO WINDOW MATCHES", Theme::display(13), colour(palette.text, 0.5), CGRect(8, 4, listW - 16, 18));
        notice->identifier = "find.empty";
        listView->addSubview(notice);
    } else {
        // Only a window of the list gets views. With first 3, twelve rows at most and 20 results,
        // indices 3 to 14 are built.
        int first = firstVisible(count, selected);
        int last = std::min(count - 1, first + maxRows - 1);
        // At least 1, because it is used as a divisor below even when the theme has no accents.
        int accents = std::max<int>(1, int(Theme::accents().size()));
        // The panel object owns the list, whose rows own their callbacks; a strong pointer here
        // would close that circle and keep it alive forever.
        std::weak_ptr<FindPanel> weak = weak_from_this();
        for (int i = first; i <= last; ++i) {
            const auto& c = shown[size_t(i)];
            int k = i - first;
            bool isSelected = i == selected;
            // `k` counts from the top while y counts from the bottom, so row 0 takes the highest
            // slot. Identifiers also use `k`, so they name a place on screen, not a result.
            auto row = std::make_shared<Row>(CGRect(0, listH - rowH * (k + 1), listW, 24));
            row->identifier = "find.row." + std::to_string(k);
            row->setWantsLayer(true);
            row->layer()->cornerRadius = 6;
            if (isSelected) row->layer()->backgroundColor = colour(palette.primary, 0.28);
            auto pillColour = accentAt((c.workspace % 4) % accents);
            auto pill = View::make(CGRect(listW - 52, 3, 48, 18));
            pill->setWantsLayer(true);
            pill->layer()->cornerRadius = 9;
            pill->layer()->backgroundColor = colour(pillColour);
            pill->addSubview(label("WS " + std::to_string(c.workspace), Theme::display(11), colour(Theme::ink(pillColour)),
                                   CGRect(0, 1, 48, 15), TextAlignment::center));
            row->addSubview(pill);
            if (!c.tab) {
                row->addSubview(label(UnicodeText::upper(c.app), Theme::display(14),
                                      isSelected ? colour(palette.primary) : colour(accentAt(1 % accents)),
                                      CGRect(8, 4, 130, 18)));
                row->addSubview(label(c.title, Font::system(12), colour(palette.text, 0.85), CGRect(142, 5, listW - 202, 16)));
            } else {
                row->addSubview(label("↳ TAB", Theme::display(11), colour(accentAt(1 % accents)), CGRect(22, 5, 50, 16)));
                row->addSubview(label(c.title, Font::system(12), isSelected ? colour(palette.primary) : colour(palette.text),
                                      CGRect(76, 5, listW - 136, 16)));
            }
            // Copied because `c` refers into `shown`, which the next filter replaces.
            WindowID id = c.id;
            std::optional<int> tab = c.tab;
            row->onClick = [weak, id, tab] {
                if (auto self = weak.lock()) self->go(id, tab);
            };
            listView->addSubview(row);
        }
    }
    panel->contentView()->setNeedsDisplay();
}

void FindPanel::controlTextDidChange(TextField&) {
    selected = 0;
    filter();
}

// Answering false leaves the selector to the text field, so ordinary editing keys keep working;
// true means it was handled here, even if nothing moved.
bool FindPanel::doCommandBySelector(TextField&, const std::string& selector) {
    auto command = FindList::command(selector);
    if (!command) return false;
    int count = int(shown.size());
    switch (*command) {
        case FindList::Command::down:
        case FindList::Command::up:
            if (count > 0) {
                selected = FindList::moved(*command, selected, count);
                layout();
            }
            break;
        case FindList::Command::choose:
            if (selected >= 0 && selected < count) go(shown[size_t(selected)].id, shown[size_t(selected)].tab);
            break;
        case FindList::Command::cancel:
            // The first Escape empties the text and lists everything afresh from the top; only an
            // Escape on an empty field closes.
            if (field && !field->stringValue().empty()) {
                field->setStringValue("");
                selected = 0;
                filter();
            } else {
                close(true);
            }
            break;
    }
    return true;
}

void FindPanel::windowDidResignKey(Window&) { close(false); }

void FindPanel::go(WindowID id, std::optional<int> tab) {
    // A copy, because the callback may call toggle again and replace onGo while it is still
    // running.
    auto callback = onGo;
    close(false);
    if (callback) callback(id, tab);
}

// The ring is a circle of radius 6.5 centred at (x + 6.5, y + 11.5). The handle starts 5 right and
// 5 down of that centre, about 7.1 away, so it meets the ring's 3-wide stroke. It is a sublayer,
// so the caller places one layer.
std::shared_ptr<ShapeLayer> FindPanel::magnifier(const Color& color, CGPoint at) {
    auto ring = ShapeLayer::make();
    ring->path = Path::ellipse(CGRect(at.x, at.y + 5, 13, 13));
    ring->fillColor = std::nullopt;
    ring->strokeColor = color;
    ring->lineWidth = 3;
    auto handle = ShapeLayer::make();
    Path line;
    line.moveTo(CGPoint(at.x + 11.5, at.y + 6.5));
    line.lineTo(CGPoint(at.x + 17, at.y + 1));
    handle->path = line;
    handle->fillColor = std::nullopt;
    handle->strokeColor = color;
    handle->lineWidth = 4;
    handle->lineCap = LineCap::round;
    ring->addSublayer(handle);
    return ring;
}

}  // namespace vorn
