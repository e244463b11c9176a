#pragma once
// What the web tests serve from loopback and read back from the pictures of a page: an HTML reply,
// a page of columns one device pixel wide (black and white in turn) whose title gives the pixels a
// point it is drawn at, the share of a picture's area where those columns stay sharp, and the count
// of a picture's pixels of one pure colour (the tests' script-drawn canvases are pure red, or blue).
#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Color.h"
#include "support/LoopbackHTTPServer.h"

namespace vorn::test {

inline LoopbackHTTPServer::Reply htmlReply(const std::string& html) { return {200, html, 0, false, {{"Content-Type", "text/html"}}}; }

// The columns over a canvas `width` × `height` CSS pixels at the page's top left (each a CSS length:
// "200px", "100%"); the title becomes "ratio <pixels a point>".
inline std::string pixelColumns(const std::string& width, const std::string& height) {
    return "<canvas id=c style='position:absolute;left:0;top:0;width:" + width + ";height:" + height +
           "'></canvas><script>const r=devicePixelRatio,b=c.getBoundingClientRect();"
           "c.width=Math.round(b.width*r);c.height=Math.round(b.height*r);const g=c.getContext('2d');"
           "g.fillStyle='#fff';g.fillRect(0,0,c.width,c.height);g.fillStyle='#000';"
           "for(let x=0;x<c.width;x+=2)g.fillRect(x,0,1,c.height);document.title='ratio '+r;</script>";
}

// The share of the pixels in [x0, x1) × [y0, y1) (every `rowStep`th row) that differ from the pixel
// right of them as black from white: near 1 where the columns are drawn pixel for pixel; a page
// drawn at fewer pixels and scaled up gives pairs, or grey.
inline double sharpColumns(const Bitmap& picture, int x0, int y0, int x1, int y1, int rowStep = 7) {
    int sharp = 0, all = 0;
    for (int y = y0; y < y1 && y < picture.height(); y += rowStep)
        for (int x = x0; x < x1 && x + 1 < picture.width(); ++x, ++all)
            sharp += std::abs(picture.pixel(x, y).red - picture.pixel(x + 1, y).red) > 0.8;
    return all ? double(sharp) / all : 0.0;
}

// The pixels of one pure colour in [x0, x1) × [y0, y1) (each channel full or none: `red`, `green`,
// `blue` say which are full), looking at every `step`th pixel of every `step`th row.
inline int purePixels(const Bitmap& picture, bool red, bool green, bool blue, int x0, int y0, int x1, int y1, int step = 1) {
    auto is = [](double channel, bool full) { return full ? channel > 0.9 : channel < 0.15; };
    int count = 0;
    for (int y = std::max(0, y0); y < y1 && y < picture.height(); y += step)
        for (int x = std::max(0, x0); x < x1 && x < picture.width(); x += step) {
            const Color c = picture.pixel(x, y);
            count += is(c.red, red) && is(c.green, green) && is(c.blue, blue);
        }
    return count;
}

// The red pixels of [x0, x1) × [y0, y1), looking at every `step`th pixel of every `step`th row.
inline int redPixels(const Bitmap& picture, int x0, int y0, int x1, int y1, int step = 1) {
    return purePixels(picture, true, false, false, x0, y0, x1, y1, step);
}

}  // namespace vorn::test
