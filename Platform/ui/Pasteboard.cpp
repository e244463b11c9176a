#include "Platform/ui/Pasteboard.h"

#include <memory>

namespace vorn {

Pasteboard& Pasteboard::general() { return withName("Apple CFPasteboard general"); }

Pasteboard& Pasteboard::withName(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Pasteboard>> boards;
    auto& slot = boards[name];
    if (!slot) slot = std::make_unique<Pasteboard>(name);
    return *slot;
}

int Pasteboard::clearContents() {
    items_.clear();
    return ++changeCount_;
}

bool Pasteboard::setData(const std::string& bytes, const std::string& type) {
    if (type.empty()) return false;
    for (auto& [t, v] : items_) {
        if (t == type) {
            v = bytes;
            return true;
        }
    }
    items_.emplace_back(type, bytes);
    return true;
}

bool Pasteboard::setString(const std::string& value, const std::string& type) { return setData(value, type); }

std::optional<std::string> Pasteboard::data(const std::string& type) const {
    for (auto& [t, v] : items_)
        if (t == type) return v;
    return std::nullopt;
}

std::optional<std::string> Pasteboard::string(const std::string& type) const { return data(type); }

std::vector<std::string> Pasteboard::types() const {
    std::vector<std::string> out;
    for (auto& [t, v] : items_) out.push_back(t);
    return out;
}

std::optional<std::string> Pasteboard::availableType(const std::vector<std::string>& wanted) const {
    for (auto& w : wanted)
        if (data(w)) return w;
    return std::nullopt;
}

}  // namespace vorn
