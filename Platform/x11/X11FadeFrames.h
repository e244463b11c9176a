#pragma once
// The frames of a fade that only recolours (LayerDamage::LinearFade) over parts of one window of the
// X desk, as blends of the two pictures of each part at the fade's ends rather than drawn afresh: the
// rails' accent step draws its parts three times a step (its two ends, and its last frame afresh)
// instead of on each of its twenty frames. What is flat at both ends (a segment's inside) stays flat
// between them, so the pieces the server takes as fills are found once per part too, and a frame only
// works out one value for each; the window's picture takes those values when it is next read
// (settle), not on every frame. The ends are kept while the fade, the count of tree changes and the
// part stay as they were; the window forgets them on any other change. A blended frame may round a
// level apart from a fresh drawing, never more. Pure: draws through its caller and writes into the
// window's picture.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerDamage.h"
#include "Platform/x11/X11FlatRuns.h"

namespace vorn {

class X11FadeFrames {
public:
    // A rectangle of the window's pixels, from (x0, y0) up to (x1, y1).
    struct Pixels {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Pixels&) const = default;
    };
    // The picture of `ring` at a moment of media time.
    using Draw = std::function<Bitmap(double mediaTime)>;
    // Where a frame changed the window's picture, in its pixels, cut into what goes to the server as
    // fills of one value and what as image data; `box` holds them all.
    struct Frame {
        FlatSplit pieces;
        Pixels box;
        bool alpha = false;  // whether the alpha of any pixel changes over the fade
        uint64_t pixels = 0;
        bool empty() const { return pixels == 0; }
    };

    // Writes the frame of `fade` at `mediaTime` into `shown` (the window's picture) where it changes
    // within `area` (its flat pieces once settled): the part, in the ring drawn around it so far as
    // shadows reach into it. The ends
    // are drawn with `draw` when this part has none for this fade at this count of tree changes;
    // `drawn` adds the pixels drawn. Nothing when the ends could not be drawn (a picture memory could
    // not hold): the part is to be drawn afresh.
    std::optional<Frame> frame(Bitmap& shown, const LayerDamage::LinearFade& fade, uint64_t generation,
                               const Pixels& ring, const Pixels& area, double mediaTime, const Draw& draw,
                               uint64_t& drawn);
    // Writes the flat pieces of the last frame of each part into `shown`: before anything reads it.
    void settle(Bitmap& shown);
    // Drops the ends (settle first, unless the picture goes too): the window changed otherwise than
    // by the fade.
    void forget();
    // How many parts it holds the ends of.
    size_t parts() const { return ends_.size(); }

private:
    // A rectangle of one value at each end.
    struct Flat {
        PixelBox box;
        uint32_t from = 0, to = 0;
    };
    struct Ends {
        Pixels ring, area;
        Bitmap from, to;
        // Where the two differ within the area, in the window's pixels: flat at both ends, and the rest.
        std::vector<Flat> flats;
        std::vector<PixelBox> images;
        Pixels box;
        bool alpha = false;
        uint64_t pixels = 0;
        std::optional<int32_t> unsettled;  // the weight of the last frame, its flat pieces not yet written
    };
    static std::optional<Ends> makeEnds(const Pixels& ring, const Pixels& area, Bitmap from, Bitmap to);

    std::optional<LayerDamage::LinearFade> fade_;
    uint64_t generation_ = 0;
    std::vector<Ends> ends_;
};

}  // namespace vorn
