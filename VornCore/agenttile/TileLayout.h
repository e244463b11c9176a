#pragma once
// The agent tile's layout arithmetic in the card's flipped coordinates (y grows downward): the strip,
// chips and filter bar, the prompt row, and the transcript area with the side rail, drawers and live
// row. W and H are the card's size.
#include "VornCore/geometry/Rect.h"

namespace vorn::TileLayout {

// "multi.files.width": 0 or absent gives 260, else clamped to 200…480.
double drawerWidth(double stored);
inline double drawerAllowance(bool open, double width) { return open ? width + 8 : 0; }

struct Top {
    Rect strip, chips, filter, lightbox;
};
Top top(double W, double H, double drawer);

struct Hail {
    Rect pill, label, field, mic, host, tray, clip, badge;
    bool hostShown = false;
};
struct HailInputs {
    double W = 0, H = 0;
    double drawer = 0;       // allowance (width + 8 when open)
    double hailH = 34;
    double hostTextWidth = 0;
    bool dash = false;       // the DASH theme family (wider mic)
    bool trayShown = false;
    bool clipShown = false;
};
Hail hail(const HailInputs& in);

struct Stream {
    Rect scroll, rail, drawer, live;
    double railStreamTop = 0;
};
struct StreamInputs {
    double W = 0, H = 0;
    double drawer = 0;       // allowance
    double drawerWidth = 260;
    bool filterOpen = false;
    double hailH = 34;
    bool clipShown = false, trayShown = false, badgeShown = false;
    bool liveShown = false;
};
Stream stream(const StreamInputs& in);
// The strips above the prompt: clipboard 22, tray 26, badge 18 for those shown.
double stripsAllowance(bool clip, bool tray, bool badge);

// The prompt field's height for a text height and line height: up to 8 lines plus 16, at least 34.
double fieldHeight(double textHeight, double lineHeight);

}  // namespace vorn::TileLayout
