#pragma once
// grok's spending as Drane recorded it: the xAI turns of the session records added up into the
// day's and the week's cost and the week's tokens.
#include <set>
#include <string>
#include <string_view>

#include "VornCore/usage/AIUsage.h"

namespace vorn {

class GrokUsage {
public:
    explicit GrokUsage(double now) : now_(now) {}
    // Adds one record file's text (JSON lines; lines cut short or of other kinds are passed over).
    void addRecord(std::string_view text);
    // The grok status once every record file was added; `foundFiles` false gives the no-records reason.
    AIUsage::Status status(bool foundFiles) const;

private:
    double now_;
    bool seen_ = false;
    long long turns_ = 0;
    double dayCost_ = 0, weekCost_ = 0, tokens_ = 0;
    std::set<std::string> models_;
    std::string costBasis_;
    bool haveBasis_ = false;
};

}  // namespace vorn
