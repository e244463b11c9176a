/*
 * Keeps one current cursor and one stack of saved cursors for the whole process, and passes the
 * name of each newly shown cursor to the window server.
 */
#include "Platform/ui/Cursor.h"

#include <vector>

#include "Platform/ui/Application.h"
#include "Platform/ui/WindowServerLink.h"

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

// A real display shows the shape; the other window servers leave it to the kit.
void show(const Cursor& cursor) { Application::shared().windowServer().setCursor(cursor.name()); }

}  // namespace

void Cursor::set() const {
    state().current = *this;
    show(*this);
}

void Cursor::push() const {
    state().saved.push_back(state().current);
    state().current = *this;
    show(*this);
}

void Cursor::pop() {
    auto& s = state();
    // An unmatched pop leaves the current cursor alone and sends nothing.
    if (s.saved.empty()) return;
    s.current = s.saved.back();
    s.saved.pop_back();
    show(s.current);
}

Cursor Cursor::current() { return state().current; }
size_t Cursor::stackDepth() { return state().saved.size(); }

// Changes only the state kept here: the window server is not told.
void Cursor::reset() {
    state().saved.clear();
    state().current = arrow();
}

}  // namespace vorn
