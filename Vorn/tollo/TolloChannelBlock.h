#pragma once
// The detail of one drilled channel, drawn into the fleet-comms panel: the web link, listeners,
// requests, claims that need eyes and the recent envelopes (the scrolling list "drill"), or why the
// channel has none to show.
#include <optional>
#include <string>

#include "VornCore/tollo/Tollo.h"

namespace vorn {

class TolloView;

class TolloChannelBlock {
public:
    explicit TolloChannelBlock(TolloView& view) : view_(view) {}
    TolloChannelBlock(const TolloChannelBlock&) = delete;
    TolloChannelBlock& operator=(const TolloChannelBlock&) = delete;

    // Draws `name`'s detail at x, y, w down to `floor`; `channel` is the read (or the detail asked
    // for), none when the directory does not hold it.
    void draw(const std::string& name, const std::optional<Tollo::Channel>& channel, double x, double y, double w,
              double floor, bool wide);

private:
    TolloView& view_;
};

}  // namespace vorn
