#pragma once
// The answer options of a question in the transcript, as rows of pills: marks for chosen and
// toggled options, the extra TYPE…, CHAT… and SUBMIT ↵ pills of an open question, and the packing
// of pills into rows at a text width, with the label width measured by the caller's text system.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/transcripts/AgentStream.h"

namespace vorn::StreamRender {

struct Pill {
    int index = 0;  // option position, or one of the answer codes below
    std::string label;
    double width = 0;
    bool chosen = false;
    bool operator==(const Pill&) const = default;
};

inline constexpr int submitCode = 1000;
inline constexpr int typeCode = 1001;
inline constexpr int chatCode = 1002;

// The width of a label set in display font 13 with kern 1.
using LabelWidth = std::function<double(const std::string&)>;

std::vector<std::vector<Pill>> pillRows(const AgentStream::Item& item, double textW, const std::set<int>& toggled,
                                        const LabelWidth& measure);

}  // namespace vorn::StreamRender
