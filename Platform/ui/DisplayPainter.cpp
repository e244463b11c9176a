#include "Platform/ui/DisplayPainter.h"

#include <cairo.h>

#include <algorithm>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

constexpr double kTitleBar = 22;
constexpr double kMenuRow = 22;
constexpr double kMenuSeparator = 10;
constexpr double kMenuPad = 5;
constexpr double kItemGap = 8;
constexpr double kMenuArrow = 18;         // the strip of a menu's scroll arrow
constexpr double kMenuScreenMargin = 4;  // kept free below a menu at the bottom of its display
const Color kBarInk = Color::rgb(0.1, 0.1, 0.1);

double itemWidth(const StatusItem& item) {
    const Button& b = const_cast<StatusItem&>(item).button();
    if (item.length >= 0 || item.length == StatusItem::squareLength || !b.image || b.title.empty()) return item.width();
    // Image and title together, as a variable-length item shows them.
    return b.image->size().width + 4 + AttributedString(b.title, TextAttributes{b.font, kBarInk}).width() + 8;
}

// An image tinted with `ink` through its alpha, as the menu bar shows a template image.
void drawTinted(GraphicsContext& ctx, const Image& image, const CGRect& r, const Color& ink) {
    cairo_t* cr = ctx.cairo();
    cairo_push_group(cr);
    ctx.draw(image, r);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, ink.alpha);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

// An item's title as the menu shows it: an attributed title as given (its fonts, colours and
// kerning), else the plain title in the system font and `ink`.
AttributedString shownTitle(const MenuItem& item, const Color& ink) {
    if (item.attributedTitle && !item.attributedTitle->isEmpty()) return *item.attributedTitle;
    return AttributedString(item.title, TextAttributes{Font::system(13), ink});
}

struct MenuLayout {
    CGRect frame;
    std::vector<CGRect> rows;    // one per item; hidden items and items scrolled out of sight get an empty rectangle
    CGRect scrollUp, scrollDown;  // the scroll arrows' strips, empty where nothing more lies that way
    size_t scrolled = 0;          // shown items scrolled out of sight at the top
};

// A menu at `topLeft` in `room`, the part of its display menus may cover (below the menu bar). A menu
// that would run past the bottom moves up as far as it needs and can; one taller than the room
// scrolls: it shows what fits between a scroll arrow at each end that hides items, starting at the
// menu's scrolled items, and always the highlighted item.
MenuLayout layoutMenu(const Menu& menu, CGPoint topLeft, const CGRect& room) {
    double width = 160;
    for (auto& item : menu.items()) {
        if (item->isHidden || item->isSeparatorItem()) continue;
        double text = shownTitle(*item, kBarInk).width() + 10.0 * item->indentationLevel;
        double key = item->keyEquivalent.empty() ? 0 : 40;
        width = std::max(width, 24 + text + key + 28);
    }
    width = std::min(width, std::max(160.0, room.width() / 2));
    // The shown items, as indices, and the height of each.
    std::vector<size_t> shown;
    std::vector<double> heights;
    double natural = 2 * kMenuPad;
    for (size_t i = 0; i < menu.items().size(); ++i) {
        if (menu.items()[i]->isHidden) continue;
        shown.push_back(i);
        heights.push_back(menu.items()[i]->isSeparatorItem() ? kMenuSeparator : kMenuRow);
        natural += heights.back();
    }
    const size_t n = shown.size();
    const double bottom = room.maxY() - kMenuScreenMargin;
    double top = topLeft.y;
    if (top + natural > bottom) top = std::max(room.minY(), bottom - natural);
    const double height = std::min(natural, std::max(bottom - top, 2 * kMenuPad + 2 * kMenuArrow + kMenuRow));
    const double interior = height - 2 * kMenuPad;
    // The end (exclusive) of the shown items that fit from `first`, between the arrows they need;
    // at least one.
    auto endFrom = [&](size_t first) {
        double space = interior - (first > 0 ? kMenuArrow : 0), used = 0;
        size_t end = first;
        while (end < n && used + heights[end] <= space) used += heights[end++];
        if (end < n)
            for (space -= kMenuArrow; end > first && used > space;) used -= heights[--end];
        return std::max(end, std::min(first + 1, n));
    };
    size_t first = 0;
    if (natural > height) {
        size_t last = 0;  // the first `first` that shows the menu's end
        while (last + 1 < n && endFrom(last) < n) ++last;
        first = std::min(menu.scrolledItems(), last);
        if (auto h = menu.highlightedIndex()) {
            const size_t at = size_t(std::find(shown.begin(), shown.end(), *h) - shown.begin());
            if (at < n) {
                first = std::min(first, at);
                while (endFrom(first) <= at) ++first;
            }
        }
    }
    const size_t end = natural > height ? endFrom(first) : n;
    MenuLayout layout;
    layout.scrolled = first;
    layout.rows.resize(menu.items().size());
    double y = top + kMenuPad;
    if (first > 0) {
        layout.scrollUp = CGRect(topLeft.x, y, width, kMenuArrow);
        y += kMenuArrow;
    }
    // Scrolled to its end, the menu's last item stands at its foot, as its first does at the top.
    if (first > 0 && end == n) {
        double rest = 0;
        for (size_t k = first; k < n; ++k) rest += heights[k];
        y = top + height - kMenuPad - rest;
    }
    for (size_t k = first; k < end; ++k) {
        layout.rows[shown[k]] = CGRect(topLeft.x, y, width, heights[k]);
        y += heights[k];
    }
    if (end < n) layout.scrollDown = CGRect(topLeft.x, top + height - kMenuPad - kMenuArrow, width, kMenuArrow);
    layout.frame = CGRect(topLeft.x, top, width, height);
    // Kept on the display, as the menu server keeps it.
    layout.frame.origin.x = std::max(room.minX(), std::min(layout.frame.minX(), room.maxX() - layout.frame.width()));
    double dx = layout.frame.minX() - topLeft.x;
    for (auto& r : layout.rows)
        if (!r.isEmpty()) r.origin.x += dx;
    for (CGRect* r : {&layout.scrollUp, &layout.scrollDown})
        if (!r->isEmpty()) r->origin.x += dx;
    return layout;
}

// A scroll arrow: a small triangle in the middle of its strip, pointing the way more items lie.
void paintScrollArrow(GraphicsContext& ctx, const CGRect& strip, bool up) {
    if (strip.isEmpty()) return;
    const double w = 9, h = 5, x = strip.midX(), y = strip.midY();
    Path arrow;
    arrow.moveTo(CGPoint{x - w / 2, up ? y + h / 2 : y - h / 2});
    arrow.lineTo(CGPoint{x + w / 2, up ? y + h / 2 : y - h / 2});
    arrow.lineTo(CGPoint{x, up ? y - h / 2 : y + h / 2});
    arrow.closeSubpath();
    ctx.setFillColor(Color::rgb(0.35, 0.35, 0.37));
    ctx.fill(arrow);
}

void paintMenu(GraphicsContext& ctx, const Menu& menu, const MenuLayout& layout) {
    ctx.saveGState();
    Path shadow;
    shadow.addRoundedRect(layout.frame.offsetBy(0, 3), 6, 6);
    ctx.setFillColor(Color::rgb(0, 0, 0, 0.2));
    ctx.fill(shadow);
    Path body;
    body.addRoundedRect(layout.frame, 6, 6);
    ctx.setFillColor(Color::rgb(0.96, 0.96, 0.97));
    ctx.fill(body);
    ctx.setStrokeColor(Color::rgb(0.7, 0.7, 0.72));
    ctx.setLineWidth(0.5);
    ctx.stroke(body);
    for (size_t i = 0; i < menu.items().size(); ++i) {
        auto& item = menu.items()[i];
        CGRect row = layout.rows[i];
        if (row.isEmpty()) continue;
        if (item->isSeparatorItem()) {
            ctx.setFillColor(Color::rgb(0.8, 0.8, 0.82));
            ctx.fill(CGRect(row.minX() + 10, row.midY() - 0.5, row.width() - 20, 1));
            continue;
        }
        bool enabled = item->isEffectivelyEnabled();
        bool open = item->hasSubmenu() && item->submenu()->isOpen();
        bool highlighted = open || menu.highlightedIndex() == i;
        Color ink = enabled ? kBarInk : Color::rgb(0.6, 0.6, 0.62);
        if (highlighted) {
            Path highlight;
            highlight.addRoundedRect(row.insetBy(5, 0), 4, 4);
            ctx.setFillColor(Color::rgb(0.2, 0.45, 0.9));
            ctx.fill(highlight);
            ink = Color::white();
        }
        TextAttributes attrs{Font::system(13), ink};
        if (item->state != ControlState::off)
            ctx.draw(AttributedString(item->state == ControlState::on ? "✓" : "–", attrs), CGPoint{row.minX() + 8, row.minY() + 3});
        const AttributedString title = shownTitle(*item, ink);
        ctx.draw(title, CGPoint{row.minX() + 24 + 10.0 * item->indentationLevel, row.midY() - title.size().height / 2});
        if (item->hasSubmenu()) ctx.draw(AttributedString("›", attrs), CGPoint{row.maxX() - 18, row.minY() + 2});
        else if (!item->keyEquivalent.empty()) {
            AttributedString key("⌘" + item->keyEquivalent, TextAttributes{Font::system(12), ink});
            ctx.draw(key, CGPoint{row.maxX() - 12 - key.width(), row.minY() + 4});
        }
    }
    paintScrollArrow(ctx, layout.scrollUp, true);
    paintScrollArrow(ctx, layout.scrollDown, false);
    ctx.restoreGState();
}

}  // namespace

void DisplayPainter::paintForeignWindow(GraphicsContext& ctx, const ServerWindow& w) {
    CGRect local(0, 0, w.frame.width(), w.frame.height());
    ctx.saveGState();
    ctx.setAlpha(w.alpha);
    Path body;
    body.addRoundedRect(local, 6, 6);
    ctx.setFillColor(Color::rgb(0.93, 0.93, 0.94));
    ctx.fill(body);
    ctx.clip(body);
    ctx.setFillColor(Color::rgb(0.80, 0.80, 0.82));
    ctx.fill(CGRect(0, 0, local.width(), kTitleBar));
    ctx.setStrokeColor(Color::rgb(0.35, 0.35, 0.38));
    ctx.setLineWidth(1);
    ctx.stroke(local.insetBy(0.5, 0.5).isNull() ? local : local.insetBy(0.5, 0.5));
    TextAttributes title;
    title.font = Font::system(12, Font::Weight::semibold);
    title.color = Color::rgb(0.1, 0.1, 0.1);
    ctx.draw(AttributedString(w.title, title), CGPoint{8, 4});
    TextAttributes app;
    app.font = Font::system(11);
    app.color = Color::rgb(0.3, 0.3, 0.32);
    ctx.draw(AttributedString(w.ownerName, app), CGPoint{8, kTitleBar + 6});
    ctx.restoreGState();
}

bool DisplayPainter::paintOwnWindow(uint32_t number, GraphicsContext& ctx, bool ontoClear) {
    Window* w = Application::shared().windowWithNumber(number);
    if (!w || !w->isVisible()) return false;
    if (ontoClear) w->drawIntoClear(ctx);
    else w->drawInto(ctx);
    return true;
}

void DisplayPainter::paint(GraphicsContext& ctx, const CGRect& deskFrame, const std::vector<ServerWindow>& frontToBack) {
    ctx.setFillColor(Color::rgb(0.16, 0.20, 0.27));
    ctx.fill(CGRect(0, 0, deskFrame.width(), deskFrame.height()));
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it) {
        const ServerWindow& w = *it;
        if (!w.onScreen || !w.frame.intersects(deskFrame)) continue;
        ctx.saveGState();
        ctx.translateBy(w.frame.minX() - deskFrame.minX(), w.frame.minY() - deskFrame.minY());
        ctx.clipToRect(CGRect(0, 0, w.frame.width(), w.frame.height()));
        if (w.own) paintOwnWindow(w.number, ctx);
        else paintForeignWindow(ctx, w);
        ctx.restoreGState();
    }
}

std::vector<std::pair<const StatusItem*, CGRect>> DisplayPainter::statusItemSlots(const CGRect& bar) {
    std::vector<std::pair<const StatusItem*, CGRect>> slots;
    double right = bar.maxX() - kItemGap;
    for (auto& item : StatusBar::system().items()) {
        if (!item->isVisible) continue;
        double w = std::max(0.0, itemWidth(*item));
        right -= w;
        slots.emplace_back(item.get(), CGRect(right, bar.minY(), w, bar.height()));
        right -= kItemGap;
    }
    return slots;
}

void DisplayPainter::paintStatusItems(GraphicsContext& ctx, const CGRect& bar) {
    for (auto& [item, slot] : statusItemSlots(bar)) {
        const Button& b = const_cast<StatusItem*>(item)->button();
        ctx.saveGState();
        ctx.clipToRect(slot);
        bool tracking = item->menu && item->menu->isOpen();
        if (tracking) {
            Path pressed;
            pressed.addRoundedRect(slot.insetBy(-3, 2), 4, 4);
            ctx.setFillColor(Color::rgb(0, 0, 0, 0.12));
            ctx.fill(pressed);
        }
        double x = slot.minX();
        if (b.image) {
            CGSize s = b.image->size();
            double h = std::min(s.height, bar.height());
            double w = s.height > 0 ? s.width * h / s.height : s.width;
            CGRect r(b.title.empty() ? slot.midX() - w / 2 : x, slot.midY() - h / 2, w, h);
            if (item->imageIsTemplate) drawTinted(ctx, *b.image, r, kBarInk);
            else ctx.draw(*b.image, r);
            x = r.maxX() + 4;
        }
        if (!b.title.empty()) {
            AttributedString title = b.attributedTitle ? *b.attributedTitle : AttributedString(b.title, TextAttributes{b.font, kBarInk});
            double tx = b.image ? x : slot.midX() - title.width() / 2;
            ctx.draw(title, CGPoint{tx, slot.midY() - title.size().height / 2});
        }
        ctx.restoreGState();
    }
}

std::vector<DisplayPainter::OpenMenu> DisplayPainter::openMenus(const CGRect& display, const CGRect& bar) {
    std::vector<OpenMenu> out;
    auto root = Menu::tracked();
    if (!root) return out;
    std::optional<CGPoint> at;
    for (auto& [item, slot] : statusItemSlots(bar))
        if (item->menu == root) at = CGPoint{slot.minX() - 6, bar.maxY() + 1};
    if (!at && root->popUpLocation()) at = root->popUpLocation();
    if (!at) at = CGPoint{bar.minX() + 40, bar.maxY() + 1};  // an application menu, below the menu bar
    if (!display.contains(*at)) return out;
    // Menus cover the display from a point below its menu bar, where the status items' menus hang.
    const double top = (bar.intersects(display) ? std::max(display.minY(), bar.maxY()) : display.minY()) + 1;
    const CGRect room(display.minX(), top, display.width(), display.maxY() - top);
    // Submenus open beside their item; eight levels is more than any menu here nests.
    Menu* menu = root.get();
    CGPoint topLeft = *at;
    while (menu && out.size() < 9) {
        MenuLayout layout = layoutMenu(*menu, topLeft, room);
        // What shows is what the menu has scrolled to: the next wheel step or arrow goes on from there.
        menu->setScrolledItems(layout.scrolled);
        out.push_back({menu, layout.frame, layout.rows, layout.scrollUp, layout.scrollDown});
        Menu* next = nullptr;
        for (size_t i = 0; i < menu->items().size() && !next; ++i) {
            auto& item = menu->items()[i];
            if (item->hasSubmenu() && item->submenu()->isOpen() && !layout.rows[i].isEmpty()) {
                next = item->submenu().get();
                topLeft = CGPoint{layout.frame.maxX() - 4, layout.rows[i].minY() - kMenuPad};
                // Without room on the right (a menu at the display's right edge) the submenu opens
                // on the left, rather than over the menu it comes from.
                double width = layoutMenu(*next, topLeft, room).frame.width();
                if (topLeft.x + width > display.maxX()) topLeft.x = layout.frame.minX() + 4 - width;
            }
        }
        menu = next;
    }
    return out;
}

void DisplayPainter::paintMenus(GraphicsContext& ctx, const CGRect& display, const CGRect& bar) {
    for (auto& open : openMenus(display, bar))
        paintMenu(ctx, *open.menu, MenuLayout{open.frame, open.rows, open.scrollUp, open.scrollDown, open.menu->scrolledItems()});
}

}  // namespace vorn
