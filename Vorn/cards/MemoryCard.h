#pragma once
// The memory card: the memory in use, the pressure word, a meter of the kinds of memory with their
// legends, swap and compression, a verdict, and the processes that hold the most (read off the main
// thread every fifth tick); it follows every metrics sample.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "VornCore/metrics/Metrics.h"

namespace vorn {

class CardLabel;
class InfoCards;
class Layer;
class View;

class MemoryCard {
public:
    MemoryCard(const MemoryCard&) = delete;
    MemoryCard& operator=(const MemoryCard&) = delete;

    explicit MemoryCard(InfoCards& cards);

    // The card `width` wide, from the last sample.
    std::shared_ptr<View> view(double width);
    // Follows a new sample on the open card; the process rows read on an earlier tick land now.
    void tick();

    struct MemRow {
        std::shared_ptr<CardLabel> name, value;
        std::shared_ptr<Layer> bar;
    };
    std::vector<MemRow> memRows;
    std::shared_ptr<CardLabel> memHeadline, memWord, memStats1, memStats2, memSwap, memUnpack, memVerdict;
    std::shared_ptr<View> memMeterHost;
    std::vector<std::shared_ptr<Layer>> memSliceLayers;
    long memTick = 0;

private:
    std::shared_ptr<View> stackedMeter(const std::vector<std::pair<std::string, double>>& slices, const CGRect& frame);
    void layoutSlices(const std::vector<std::pair<std::string, double>>& slices);

    // Process rows read off the main thread land here and are shown on the next tick.
    std::shared_ptr<std::optional<std::vector<Metrics::ProcMem>>> topLanding_;
    bool topReading_ = false;
    InfoCards& cards_;
};

}  // namespace vorn
