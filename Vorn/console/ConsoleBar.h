#pragma once
// The console's top bar: the application-name and layout pills, the band line, the code label and
// the widget row anchored at the bar's right end, squeezed to the display's width.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleBar : public ConsolePart {
public:
    explicit ConsoleBar(ConsoleWindow& console) : ConsolePart(console) {}

    // Builds the bar's pills and widgets on the console's canvas (part of every build).
    void buildBar();
};

}  // namespace vorn
