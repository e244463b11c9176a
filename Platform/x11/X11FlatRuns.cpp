#include "Platform/x11/X11FlatRuns.h"

#include <algorithm>
#include <utility>

namespace vorn {

namespace {

// A run of one row still open for the rows below: where it starts and ends, its value, its first row.
struct FlatRunsOpen {
    int x0 = 0, x1 = 0;
    uint32_t value = 0;
    int y0 = 0;
};

// Joins the runs each row gives (in order of x, apart from one another) with the runs of the same ends
// and value in the row above, and hands each rectangle to `done` when the run below it differs. False
// when `rowRuns` gave up on a row.
template <class RowRuns, class Done>
bool joinFlatRunsDown(const PixelBox& box, RowRuns rowRuns, Done done) {
    std::vector<FlatRunsOpen> open, next;
    std::vector<FlatRunsOpen> runs;
    for (int y = box.y; y <= box.y + box.h; ++y) {
        runs.clear();
        if (y < box.y + box.h && !rowRuns(y, runs)) return false;
        next.clear();
        size_t k = 0;
        for (const FlatRunsOpen& run : runs) {
            while (k < open.size() && open[k].x0 < run.x0) done(open[k++], y);
            if (k < open.size() && open[k].x0 == run.x0 && open[k].x1 == run.x1 && open[k].value == run.value) {
                next.push_back(open[k++]);
                continue;
            }
            if (k < open.size() && open[k].x0 == run.x0) done(open[k++], y);
            next.push_back({run.x0, run.x1, run.value, y});
        }
        while (k < open.size()) done(open[k++], y);
        open.swap(next);
    }
    return true;
}

}  // namespace

FlatSplit splitFlatRuns(const uint32_t* pixels, int stride, const PixelBox& box, int leastPixels) {
    FlatSplit out;
    if (box.w <= 0 || box.h <= 0) return out;
    const int right = box.x + box.w;

    // Rectangles of one value, from the runs of equal pixels in each row. Runs shorter than a few
    // pixels (text, gradients) are passed over, and once they make up half of the box no split is
    // worth it: the box goes whole without the rest of it being looked at.
    uint64_t covered = 0, loose = 0;
    const uint64_t area = uint64_t(box.w) * uint64_t(box.h);
    const bool joined = joinFlatRunsDown(
        box,
        [&](int y, std::vector<FlatRunsOpen>& runs) {
            const uint32_t* row = pixels + size_t(y) * size_t(stride);
            for (int x = box.x; x < right;) {
                const int from = x;
                const uint32_t v = row[x];
                while (x < right && row[x] == v) ++x;
                if (x - from >= kFlatRunLeastLength) runs.push_back({from, x, v, y});
                else loose += uint64_t(x - from);
            }
            return loose * 2 <= area;
        },
        [&](const FlatRunsOpen& r, int y) {
            const int64_t area = int64_t(r.x1 - r.x0) * int64_t(y - r.y0);
            if (area < leastPixels) return;
            out.fills.push_back({{r.x0, r.y0, r.x1 - r.x0, y - r.y0}, r.value});
            covered += uint64_t(area);
        });
    // A few small fills among image pieces cost more requests than the bytes they save.
    if (!joined || out.fills.empty() || covered * 2 < area) {
        out.fills.clear();
        out.images.push_back(box);
        return out;
    }

    // The rest of each row, between the fills, joined down the rows the same way.
    std::vector<std::vector<std::pair<int, int>>> filled(size_t(box.h));
    for (const FlatFill& f : out.fills)
        for (int y = f.box.y; y < f.box.y + f.box.h; ++y) filled[size_t(y - box.y)].emplace_back(f.box.x, f.box.x + f.box.w);
    joinFlatRunsDown(
        box,
        [&](int y, std::vector<FlatRunsOpen>& runs) {
            auto& spans = filled[size_t(y - box.y)];
            std::sort(spans.begin(), spans.end());
            int x = box.x;
            for (auto [l, r] : spans) {
                if (l > x) runs.push_back({x, l, 0, y});
                x = std::max(x, r);
            }
            if (x < right) runs.push_back({x, right, 0, y});
            return true;
        },
        [&](const FlatRunsOpen& r, int y) { out.images.push_back({r.x0, r.y0, r.x1 - r.x0, y - r.y0}); });
    return out;
}

}  // namespace vorn
