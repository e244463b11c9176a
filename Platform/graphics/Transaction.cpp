#include "Platform/graphics/Transaction.h"

#include <vector>

namespace vorn {

namespace {
// Main thread only, like every layer operation.
std::vector<bool>& stack() {
    static std::vector<bool> s;
    return s;
}
}  // namespace

void Transaction::begin() { stack().push_back(stack().empty() ? true : stack().back()); }

void Transaction::commit() {
    if (!stack().empty()) stack().pop_back();
}

void Transaction::setDisableActions(bool disable) {
    if (!stack().empty()) stack().back() = disable;
}

bool Transaction::disableActions() { return stack().empty() ? true : stack().back(); }

int Transaction::depth() { return static_cast<int>(stack().size()); }

Transaction::Scope::Scope(bool disable) {
    begin();
    setDisableActions(disable);
}

Transaction::Scope::~Scope() { commit(); }

}  // namespace vorn
