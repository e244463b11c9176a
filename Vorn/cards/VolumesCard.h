#pragma once
// The volumes card: every mounted volume with its kind, a fill meter, free space of total and the
// share used (or its format when free space is not reported). Built as it opens; no tick.
#include <memory>

namespace vorn {

class InfoCards;
class View;

class VolumesCard {
public:
    explicit VolumesCard(InfoCards& cards) : cards_(cards) {}
    VolumesCard(const VolumesCard&) = delete;
    VolumesCard& operator=(const VolumesCard&) = delete;

    // The card `width` wide, read afresh.
    std::shared_ptr<View> view(double width);

private:
    InfoCards& cards_;
};

}  // namespace vorn
