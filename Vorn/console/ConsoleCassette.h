#pragma once
// The cassette look: a lean 30-point bar and 52-point rail in the ground colour at alpha 0.62 with
// the desktop showing through, every text in the monospaced system font: the product mark, a
// nine-cell strip of digits, the application and layout names, the read-outs and the cog; down the
// rail an icon-only window list, the ridge, the comms dot and the microphone.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleCassette : public ConsolePart {
public:
    explicit ConsoleCassette(ConsoleWindow& console) : ConsolePart(console) {}

    // The whole chrome in the cassette look (the build when the look is on).
    void buildCassette();
    void cassetteStrip(int current, const std::set<int>& occupied, const std::set<int>& attention);
    void cassetteRows(const std::vector<WindowItem>& items);
};

}  // namespace vorn
