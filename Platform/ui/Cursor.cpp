#include "Platform/ui/Cursor.h"

#include <vector>

namespace vorn {

namespace {
struct CursorState {
    Cursor current = Cursor::arrow();
    std::vector<Cursor> saved;
};
CursorState& state() {
    static CursorState s;
    return s;
}
}  // namespace

void Cursor::set() const { state().current = *this; }

void Cursor::push() const {
    state().saved.push_back(state().current);
    state().current = *this;
}

void Cursor::pop() {
    auto& s = state();
    if (s.saved.empty()) return;
    s.current = s.saved.back();
    s.saved.pop_back();
}

Cursor Cursor::current() { return state().current; }
size_t Cursor::stackDepth() { return state().saved.size(); }

void Cursor::reset() {
    state().saved.clear();
    state().current = arrow();
}

}  // namespace vorn
