#pragma once
// The rail export: 0.2 s after a list repaint, the rows drawn and the cog rectangle are written to
// rail.json in the support folder, atomically, for programs outside the application.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleExport : public ConsolePart {
public:
    explicit ConsoleExport(ConsoleWindow& console) : ConsolePart(console) {}

    void writeRailJSON();

private:
    // One warning per run of failed writes.
    bool failing_ = false;
};

}  // namespace vorn
