#pragma once
// Where the bridge board puts things: the column widths and floors of a board size, the compact
// rule of its controls, the pad grid, the roster's columns and rows, the recover list, the waiting
// banner, the feed and the hail reserve. Every width threshold of the right column lives here.
// Pure: sizes in points, y growing downwards.
#include <cstddef>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::BoardGeometry {

struct Frame {
    double W = 0, H = 0;
    double Lw = 0;     // left column
    double P = 0;      // left column content, from x = 30
    double colW = 0;   // one pad column, a half-width control
    double floor = 0;  // lowest y list content may reach
    double footY = 0;  // the footer captions
    double Rx = 0;     // the right rail
    double X0 = 0;     // the right column's content
    double C = 0;      // its width

    static Frame of(double width, double height);
    // Boards of 400 points wide or 300 high draw nothing.
    bool drawable() const { return W > 400 && H > 300; }
    bool compact() const { return floor - 42 < 460; }
};

// The pad grid: two pads a row; rows shown within what the controls below leave.
struct Pads {
    int needed = 0;
    double reserve = 0;
    int maxRows = 0;
    int shown = 1;
};
Pads pads(const Frame& f, size_t agents, bool recoverable);
Rect padRect(const Frame& f, size_t index, int offset);

// The DERODADODE pill, and whether the RECOVER pill sits beside it.
struct LinkControl {
    std::string text;
    double width = 0;
    bool recoverBeside = false;
};
LinkControl linkControl(const Frame& f, bool linkOpen, bool recoverable);
std::string recoverPillText(bool beside, size_t lostInRestart, size_t recoverable);

struct Column {
    std::string caption;
    double x = 0;
    double width = 0;
};
// Six columns from C 520 on, else AGENT, STATUS, CTX.
std::vector<Column> rosterColumns(const Frame& f);

struct Roster {
    double bottom = 0;
    int shown = 1;
};
Roster roster(const Frame& f, size_t agents, bool recoverable);

// "ROSTER · n" beside a fleet pill, or one pill below C 280.
bool rosterBarSingle(const Frame& f);
std::string fleetCaption(const Frame& f, const std::string& gigabytes);

// The recover list's rows and columns from its bar's y.
struct RecoverRows {
    double ry = 0;
    int n = 1;
    double a = 0, b = 0, c = 0;
    bool wide = false;  // titles and "LOST"
};
RecoverRows recoverRows(const Frame& f, double y);
std::string recoverBarText(const Frame& f, size_t recoverable, size_t lostInRestart);

// The waiting banner's text box: s from the left (a label room), e kept for "ANSWER ▸".
struct Banner {
    bool label = false;
    bool answer = false;
    double textX = 0;
    double textW = 0;
};
Banner banner(const Frame& f);

struct Feed {
    double top = 0;
    double bottom = 0;
    int lines = 0;
    bool stamps = false;  // "[HH:mm:ss]" before the tag
};
// `hailH`: 34 when the hail field is shown.
Feed feed(const Frame& f, double y, double hailH);
double hailReserve(bool selectedHasHolder, bool linkOpen);

// The scanner's frame below the left pane, none when there is no room.
bool scannerFits(const Frame& f, double y, Rect* frame);

}  // namespace vorn::BoardGeometry
