#pragma once
// The find panel as the desk commands open it: opened or closed, hung under an anchor in screen
// coordinates (the console's application slot). The desk's navigation implements it; the shell hands
// it to the desk commands. Main thread only.

namespace vorn {

struct CGRect;

class FindPanelToggle {
public:
    virtual ~FindPanelToggle() = default;
    virtual void toggleFindPanel(const CGRect& anchor) = 0;
};

}  // namespace vorn
