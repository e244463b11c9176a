#pragma once
// The CPU card: the overall load and core count, one bar per core coloured by its load, the
// performance levels and the die temperature; its bars and headline follow every metrics sample.
#include <memory>
#include <vector>

#include "VornCore/metrics/Metrics.h"

namespace vorn {

class CardLabel;
class InfoCards;
class Layer;
class View;

class CPUCard {
public:
    explicit CPUCard(InfoCards& cards) : cards_(cards) {}
    CPUCard(const CPUCard&) = delete;
    CPUCard& operator=(const CPUCard&) = delete;

    // The card `width` wide, from the last sample.
    std::shared_ptr<View> view(double width);
    // Follows a new sample on the open card (the bars come with the first sample that counts cores).
    void tick();

    std::vector<std::shared_ptr<Layer>> coreBars;
    std::shared_ptr<View> coreHost;
    std::shared_ptr<CardLabel> cpuHeadline;
    std::shared_ptr<CardLabel> cpuCores;  // the core count, where no performance levels are known

private:
    // One track and one bar per core of `s`, in place of those there were.
    void placeCoreBars(const Metrics::Sample& s);
    InfoCards& cards_;
};

}  // namespace vorn
