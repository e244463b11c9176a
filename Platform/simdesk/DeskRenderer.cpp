/*
 * Draws one display of the desk into an image and saves it as a PNG. renderDisplay checks the
 * scale and size, then paints from back to front: backdrop, windows up to the menu bar's layer,
 * the bar and Dock, windows above that layer, and last the overlay painter. The backdrop is drawn
 * from (0, 0) in points; a translation then makes everything after it use desk coordinates. Each
 * layer covers the one before, so the order of the calls is the stacking order. Windows of other
 * applications get a drawn frame, while own windows go to the installed painter.
 */
#include "Platform/simdesk/DeskRenderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/simdesk/Desk.h"

#include "Platform/graphics/Image.h"

namespace vorn::DeskRenderer {

namespace {

// Height in points of the title strip on other applications' windows; the button row is centred in
// it and the label below starts from it.
constexpr double kTitleBar = 28;

// Leaves a closed path and paints nothing, so the caller can fill, stroke or clip with it. The
// radius is cut to half the shorter side: a box of 100 by 20 asked for 14 gets 10, which keeps the
// corner arcs from overlapping.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

// Draws text with its top-left corner at (x, y), cut to `width`; centred when asked.
void text(cairo_t* cr, const std::string& s, double x, double y, double width, const char* font, bool centre = false) {
    // A narrow window can make the computed width negative, and Pango reads a width of -1 as no
    // limit at all, so such text is dropped here.
    if (s.empty() || width <= 4) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    // Pango expects valid UTF-8, and a title can hold any bytes. The repaired copy belongs to this
    // function and can be freed at once, as the layout keeps its own.
    gchar* valid = g_utf8_make_valid(s.c_str(), gssize(s.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
    // The width must be set for the ellipsis and the centring below to have something to work
    // against.
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (centre) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// The first UTF-8 character of a name (pango wants whole characters).
// Paints a picture file over the whole display, scaled to fill and centred; false when it does not
// decode (a missing file, another format).
bool paintDesktopPicture(cairo_t* cr, const std::string& path, double width, double height) {
    if (path.empty()) return false;
    auto image = Image::load(path);
    if (!image || !image->isValid()) return false;
    cairo_surface_t* surface = image->bitmap().surface();
    double w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Keeps the divisions below away from zero.
    if (w < 1 || h < 1) return false;
    // The larger ratio covers both sides, and the rest hangs over evenly. A picture of 1000 by 500
    // on a display of 1440 by 900 gives 1.44 and 1.8; at 1.8 it becomes 1800 by 900 and starts at
    // x = -180.
    double scale = std::max(width / w, height / h);
    cairo_save(cr);
    // The clip is set before the translation and scaling, while the coordinates are still the
    // display's, and it cuts off what hangs over.
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_translate(cr, (width - w * scale) / 2, (height - h * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// The lead byte tells the length: 0xC3 shifted right by 5 is 6, so two bytes are taken. A
// character cut short, or a stray continuation byte, fails the validation and becomes "?". An
// empty name stays empty, and text() then draws nothing.
std::string firstCharacter(const std::string& s) {
    if (s.empty()) return s;
    unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return g_utf8_validate(s.c_str(), long(std::min(n, s.size())), nullptr) ? s.substr(0, n) : "?";
}

// Expects desk coordinates, with the context already moved to the display's origin. Nothing clips
// it to the bounds, since the shadow reaches past them.
void drawForeignWindow(cairo_t* cr, const DeskWindow& w, const std::string& appName) {
    double x = w.bounds.minX(), y = w.bounds.minY(), wd = w.bounds.width(), ht = w.bounds.height();
    const double radius = std::min(w.cornerSize.width, w.cornerSize.height);
    cairo_save(cr);
    // All parts are drawn opaque into a group and blended once at the end. Applying the window's
    // alpha to each part would let the shadow and body show through the title bar.
    cairo_push_group(cr);
    // Shadow, body, title bar.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    rounded(cr, x + 2, y + 6, wd, ht, radius);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.97);
    rounded(cr, x, y, wd, ht, radius);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.56);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The title strip is a plain rectangle; clipping it to the outline gives it the round top
    // corners. The inner save and restore lift that clip again before the buttons and text.
    cairo_save(cr);
    rounded(cr, x, y, wd, ht, radius);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.89);
    cairo_rectangle(cr, x, y, wd, std::min(kTitleBar, ht));
    cairo_fill(cr);
    cairo_restore(cr);
    // Traffic lights for the buttons the window has.
    const double colours[3][3] = {{0.99, 0.37, 0.34}, {0.99, 0.74, 0.18}, {0.16, 0.78, 0.25}};
    const unsigned bits[3] = {CloseButton, MinimizeButton, ZoomButton | FullScreenButton};
    for (int i = 0; i < 3; ++i) {
        // The three circles end at x + 60, and below 80 points of width none is drawn. A missing
        // button leaves its place empty, so the others don't move up.
        if (!(w.buttons & bits[i]) || wd < 80) continue;
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_arc(cr, x + 14 + 20 * i, y + kTitleBar / 2, 6, 0, 2 * G_PI);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.16);
    // 80 points stay free on both sides, so the title is centred on the window and clears the
    // buttons. A window of 164 points or less shows no title.
    text(cr, w.title, x + 80, y + 6, wd - 160, "Sans Bold 11", true);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.47);
    text(cr, appName + " #" + std::to_string(w.number), x + 12, y + kTitleBar + 10, wd - 24, "Sans 12");
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp(w.alpha, 0.0, 1.0));
    cairo_restore(cr);
}

// Moves the origin to the window's corner and clips to its bounds before calling the painter, as
// Painters::ownWindow is promised. The outer save and restore undo both, along with whatever state
// the painter changed.
void drawOwnWindow(cairo_t* cr, const DeskWindow& w, const Painters* painters) {
    cairo_save(cr);
    cairo_rectangle(cr, w.bounds.minX(), w.bounds.minY(), w.bounds.width(), w.bounds.height());
    cairo_clip(cr);
    cairo_translate(cr, w.bounds.minX(), w.bounds.minY());
    bool painted = painters && painters->ownWindow && painters->ownWindow(cr, w);
    if (!painted) {
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_source_rgba(cr, 0.95, 0.55, 0.1, 0.9);
        cairo_set_line_width(cr, 2);
        // Inset by half the line width, so the whole stroke lies inside the clip.
        cairo_rectangle(cr, 1, 1, w.bounds.width() - 2, w.bounds.height() - 2);
        cairo_stroke(cr);
        text(cr, w.title.empty() ? "Vorn #" + std::to_string(w.number) : w.title, 8, 6, w.bounds.width() - 16, "Sans 11");
    }
    cairo_restore(cr);
}

}  // namespace

// Returns an error text for an unknown display, a bad scale or size, or a file that can't be
// written. The desk is asked in several separate calls, each giving its state at that moment.
Result<void, std::string> renderDisplay(const Desk& desk, uint32_t displayID, const std::string& pngPath, double scale) {
    auto displays = desk.displays();
    auto it = std::find_if(displays.begin(), displays.end(), [&](auto& d) { return d.id == displayID; });
    if (it == displays.end()) return unexpected("no display " + std::to_string(displayID));
    const DeskDisplay& d = *it;
    if (scale <= 0) scale = d.scale;
    // Written as a negation so that NaN is refused too; it also catches a display whose own scale
    // is not positive.
    if (!(scale > 0) || scale > 8) return unexpected(std::string("scale must be above 0 and at most 8"));
    // Both sides are limited before they are turned into integers. A display 2560 points wide at
    // scale 8 would need 20480 pixels and is refused, though the scale itself is allowed.
    if (d.frame.width() * scale > 16384 || d.frame.height() * scale > 16384)
        return unexpected(std::string("display too large to picture"));
    // Rounded to the nearest pixel: 1367 points at 1.5 make 2050.5, so 2051.
    int width = std::max(1, int(d.frame.width() * scale + 0.5)), height = std::max(1, int(d.frame.height() * scale + 0.5));
    auto painters = desk.painters();
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return unexpected(std::string("cannot make an image"));
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> crHolder(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* cr = crHolder.get();
    cairo_scale(cr, scale, scale);
    // From here both hold points instead of pixels, because the context now scales: 2880 pixels at
    // scale 2 become 1440 again.
    width = std::max(1, int(d.frame.width()));
    height = std::max(1, int(d.frame.height()));

    // The desktop picture, scaled to fill the display; the built-in sky without one (or when the
    // picture no longer reads).
    if (!paintDesktopPicture(cr, d.desktopPicture, width, height)) {
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, width, height);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.24, 0.45);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.42, 0.25, 0.52);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
    }
    if (d.asleep) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    // Has to follow the backdrop, which is drawn from (0, 0). For a display that starts at x =
    // 1440, desk position 1500 now lands 60 points from its left edge.
    cairo_translate(cr, -d.frame.minX(), -d.frame.minY());

    // Windows, back to front.
    auto windows = desk.windows();
    auto apps = desk.applications();
    auto appName = [&](pid_t pid) {
        for (auto& a : apps)
            if (a.pid == pid) return a.name;
        return std::string("?");
    };
    // The desk lists windows front first. With A on layer 0, B on 3 and C on 0, the stable sort
    // gives B, A, C and the reversal C, A, B, so A still covers C. Sorting upwards without the
    // reversal would swap windows that share a layer.
    std::stable_sort(windows.begin(), windows.end(), [](auto& a, auto& b) { return a.layer > b.layer; });
    std::reverse(windows.begin(), windows.end());
    // Windows above the menu bar's level (a page gone full screen, a pop-up) cover the menu bar and
    // the Dock; the rest lie under them.
    const int barLayer = CGWindowLevelForKey(CGWindowLevelKey::MainMenu);
    auto drawWindows = [&](bool overTheBar) {
        for (auto& w : windows) {
            // Each window belongs to just one of the two passes; one exactly on the bar's layer
            // goes under the bar.
            if ((w.layer > barLayer) != overTheBar) continue;
            // A window whose process is not among the listed applications counts as hidden too.
            bool hidden = std::none_of(apps.begin(), apps.end(), [&](auto& a) { return a.pid == w.pid && !a.hidden; });
            // The system's chrome is drawn below as the menu bar and the Dock strip.
            if (w.desktop || w.chrome || !w.onScreen(hidden) || !w.bounds.intersects(d.frame)) continue;
            if (w.own) drawOwnWindow(cr, w, painters.get());
            else drawForeignWindow(cr, w, appName(w.pid));
        }
    };
    drawWindows(false);

    // Menu bar and Dock over the windows.
    CGRect visible = desk.visibleFrame(d);
    // The gap between the display's top and its visible frame; at zero there is no menu bar to
    // draw.
    double bar = visible.minY() - d.frame.minY();
    if (bar > 0) {
        cairo_set_source_rgba(cr, 0.95, 0.95, 0.96, 0.85);
        cairo_rectangle(cr, d.frame.minX(), d.frame.minY(), d.frame.width(), bar);
        cairo_fill(cr);
        std::string front;
        if (auto pid = desk.frontmost()) front = appName(*pid);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        // Centres a line of about 18 points: a bar of 24 puts the text 3 points down, and a lower
        // bar than 18 puts it at the top.
        text(cr, front, d.frame.minX() + 44, d.frame.minY() + std::max(0.0, bar - 18) / 2, 300, "Sans Bold 11");
        if (painters && painters->statusItems) {
            cairo_save(cr);
            painters->statusItems(cr, CGRect(d.frame.minX(), d.frame.minY(), d.frame.width(), bar));
            cairo_restore(cr);
        }
    }
    // The first display in the list is the primary one, and only it gets a Dock.
    if (!displays.empty() && displays.front().id == d.id) {
        // The space the visible frame leaves below, left and right. On a display of 1440 by 900
        // whose visible frame ends at y = 830, the bottom strip is 70 high and the side strips
        // have no width, so they are skipped.
        CGRect strips[] = {{d.frame.minX(), visible.maxY(), d.frame.width(), d.frame.maxY() - visible.maxY()},
                           {d.frame.minX(), visible.minY(), visible.minX() - d.frame.minX(), visible.height()},
                           {visible.maxX(), visible.minY(), d.frame.maxX() - visible.maxX(), visible.height()}};
        for (auto& s : strips) {
            if (s.width() <= 2 || s.height() <= 2) continue;
            cairo_set_source_rgba(cr, 0.9, 0.9, 0.92, 0.55);
            rounded(cr, s.minX() + 2, s.minY() + 2, s.width() - 4, s.height() - 4, 14);
            cairo_fill(cr);
            // One tile per regular application, with its initial.
            bool across = s.width() >= s.height();
            // Eight points stay free on either side of a tile. A strip 70 high has tiles of 54,
            // placed at 10, 72, 134 and so on along its longer side.
            double tile = std::min(s.width(), s.height()) - 16, pos = 10;
            for (auto& a : apps) {
                if (a.policy != ActivationPolicy::Regular || tile < 8) continue;
                double x = across ? s.minX() + pos : s.minX() + 8, y = across ? s.minY() + 8 : s.minY() + pos;
                cairo_set_source_rgb(cr, 0.97, 0.97, 0.98);
                rounded(cr, x, y, tile, tile, tile / 4);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
                text(cr, firstCharacter(a.name), x, y + tile / 2 - 10, tile, "Sans Bold 14", true);
                pos += tile + 8;
            }
        }
    }

    drawWindows(true);

    if (painters && painters->overlay) {
        cairo_save(cr);
        painters->overlay(cr, d.frame, CGRect(d.frame.minX(), d.frame.minY(), d.frame.width(), std::max(0.0, bar)));
        cairo_restore(cr);
    }

    cairo_surface_flush(surface.get());
    // Written aside and renamed, so a reader never sees half a picture.
    std::string part = pngPath + ".part";
    // The rename runs only after a complete write. On either failure the partial file is removed
    // and a picture already at pngPath stays as it was.
    if (cairo_surface_write_to_png(surface.get(), part.c_str()) != CAIRO_STATUS_SUCCESS || std::rename(part.c_str(), pngPath.c_str()) != 0) {
        std::remove(part.c_str());
        return unexpected("cannot write " + pngPath);
    }
    return {};
}

}  // namespace vorn::DeskRenderer
