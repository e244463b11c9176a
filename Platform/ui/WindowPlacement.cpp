/*
 * Keeps the listeners in one process-wide list and calls them in the order they were added, before
 * the call that reports the change returns.
 */
#include "Platform/ui/WindowPlacement.h"

#include <vector>

namespace vorn::WindowPlacement {

namespace {

std::vector<std::function<void(Window&)>>& listeners() {
    static std::vector<std::function<void(Window&)>> all;
    return all;
}

}  // namespace

void listen(std::function<void(Window&)> listener) { listeners().push_back(std::move(listener)); }

void changed(Window& window) {
    for (const auto& listener : listeners()) listener(window);
}

}  // namespace vorn::WindowPlacement
