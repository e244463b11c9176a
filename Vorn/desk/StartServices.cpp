// The side services start-up begins: the ask assistant's desk tool readies its index well after
// launch, off the main thread.
#include "Vorn/desk/KespDoor.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskCore::startServices() {
    std::weak_ptr<DeskCore> weak = weakCore();
    loop_.after(KespDoor::warmUpDelay, [weak] {
        if (weak.lock()) KespDoor::warmUpInBackground();
    });
}

}  // namespace vorn
