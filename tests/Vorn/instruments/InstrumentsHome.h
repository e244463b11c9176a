#pragma once
// A fixture for the machine instruments: the desk home (private HOME, manual clock, one display) and
// helpers to read the log and turn the loop on the clock.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {

struct InstrumentsHome : DeskHome {
    std::string logText() const {
        std::ifstream in(Log::url());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }
    // Moves the clock on in small steps, running what falls due.
    void advance(double seconds) {
        const double target = clock->now() + seconds;
        while (clock->now() < target) {
            clock->set(std::min(target, clock->now() + 0.05));
            loop.drain();
        }
        loop.drain();
    }
};

}  // namespace vorn::test
