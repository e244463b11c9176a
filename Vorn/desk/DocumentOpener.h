#pragma once
// Opens a file in the document viewer the way the `show` verb does with no anchors (beside the
// focused tile). The shell implements it and hands it to the parts that open documents: the
// fleet-comms panel's envelopes and the agent side. Main thread only.
#include <string>

namespace vorn {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    virtual void openDocument(const std::string& path) = 0;
};

}  // namespace vorn
