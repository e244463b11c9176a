#include <algorithm>
#include <vector>

#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::cycleWorkspace(int step) {
    DisplayState* display = activeDisplay();
    if (!display || !hooks.switchWorkspace) return;
    std::set<int> occupied = display->occupied();
    occupied.insert(display->current);
    std::vector<int> candidates(occupied.begin(), occupied.end());
    if (candidates.size() == 1) {
        hooks.switchWorkspace(((display->current + step) % 9 + 9) % 9);
        return;
    }
    int n = int(candidates.size());
    int i = int(std::find(candidates.begin(), candidates.end(), display->current) - candidates.begin());
    hooks.switchWorkspace(candidates[size_t(((i + step) % n + n) % n)]);
}

}  // namespace vorn
