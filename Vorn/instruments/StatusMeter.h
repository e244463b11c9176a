#pragma once
// The agent status meter: a narrow column of short bars in a tile's frame showing the agent's state
// by colour, bar widths and motion: a wave rippling out from the centre while it works (reaching
// further the longer it works), a breathing pulse while it waits, a slow wave in a plain shell, a
// still pattern once it exited, and a green collapse flash when a turn has just finished. Clicks
// pass through it. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/ui/View.h"

namespace vorn {

class Layer;

class StatusMeter : public View {
public:
    static Color success();  // the flash, sRGB (79, 208, 138)
    static Color blocked();  // waiting, sRGB (255, 176, 0)
    // The colour of a state word; "shell" is the tile frame's shell colour.
    static Color colour(const std::string& state);

    explicit StatusMeter(CGRect frame = {});
    bool isFlipped() const override { return true; }
    View* hitTest(CGPoint) override { return nullptr; }
    void layout() override;

    // The agent tile's refresh: the state word, how many history entries at its head equal it, and
    // whether a turn has just finished.
    void set(const std::string& state, int run, bool finished);

    const std::vector<std::shared_ptr<Layer>>& bars() const { return bars_; }
    const std::string& state() const { return state_; }
    int span() const { return span_; }
    double flashUntil() const { return flashUntil_; }

private:
    void apply(bool restart);
    void flash();
    Color shaded(const Color& base, int i) const;

    std::vector<std::shared_ptr<Layer>> bars_;
    std::string state_;
    int span_ = 0;
    double flashUntil_ = 0;
    uint64_t flashEnd_ = 0;
    std::shared_ptr<StatusMeter*> alive_;
};

}  // namespace vorn
