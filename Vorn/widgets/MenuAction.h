#pragma once
// A menu item that carries its behaviour as a closure. The item holds the MenuAction as its
// represented object, so the closure (and what it captured) lives exactly as long as the item.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/Menu.h"

namespace vorn {

class MenuAction {
public:
    explicit MenuAction(std::function<void()> run) : run_(std::move(run)) {}

    // A new item titled `title` without a key equivalent; choosing it runs `run` (every time).
    static std::shared_ptr<MenuItem> item(const std::string& title, std::function<void()> run);

    void fire() const {
        if (run_) run_();
    }

private:
    const std::function<void()> run_;
};

}  // namespace vorn
