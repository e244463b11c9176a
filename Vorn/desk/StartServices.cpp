// The side services start-up begins: the ask assistant's desk tool readies its index well after
// launch, off the main thread.
#include "Vorn/desk/KespDoor.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::startServices() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop_.after(KespDoor::warmUpDelay, [weak] {
        if (weak.lock()) KespDoor::warmUpInBackground();
    });
}

}  // namespace vorn
