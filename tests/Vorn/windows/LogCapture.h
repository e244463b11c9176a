#pragma once
// The log lines of a test as a list of messages (time stamp and level taken off), read from the
// log file of the test's private home: what the window manager said, in order.
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Vorn/base/Log.h"

namespace vorn::test {

class LogCapture {
public:
    // Every message so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string text = readWholeFile(Log::url()).value_or("");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // "HH:MM:SS.mmm L message"
            out.push_back(line.size() > 15 ? line.substr(15) : line);
            start = end + 1;
        }
        return out;
    }
    // The messages since the last call.
    std::vector<std::string> take() {
        auto all = lines();
        std::vector<std::string> fresh(all.begin() + std::min(all.size(), seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    // How many messages contain `text`.
    size_t count(const std::string& text) const {
        auto all = lines();
        return size_t(std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    bool has(const std::string& text) const { return count(text) > 0; }
    std::string dump() const {
        std::string out;
        for (const auto& l : lines()) out += l + "\n";
        return out;
    }

private:
    size_t seen_ = 0;
};

}  // namespace vorn::test
