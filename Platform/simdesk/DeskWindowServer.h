#pragma once
// The application kit on the simulated desk: windows register in the desk's window list with this
// process as owner and take their numbers from its allocator, screens come from its displays, the
// events it routes to this application reach the windows (the ones routed elsewhere reach the
// global monitors), and every picture of a display the desk renders (the driver's screenshots
// included) shows this application's windows, status items and open menus as drawn. When another
// application comes to the front the application deactivates; when the screens change its windows
// take the frames the desk gave them.
#include <memory>

#include "Platform/ui/DeskFollower.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

class Desk;
struct DeskEvent;

class DeskWindowServer : public WindowServerLink, public std::enable_shared_from_this<DeskWindowServer> {
public:
    explicit DeskWindowServer(std::shared_ptr<Desk> desk);
    ~DeskWindowServer() override;

    // Links the shared application to the desk (the installed one when none is given) and routes its
    // events; returns the link.
    static std::shared_ptr<DeskWindowServer> attach(std::shared_ptr<Desk> desk = nullptr);

    uint32_t registerWindow(const ServerWindow& window) override;
    void updateWindow(const ServerWindow& window) override;
    void orderWindow(uint32_t number, WindowOrder order) override;
    void unregisterWindow(uint32_t number) override;
    std::vector<ServerWindow> windowList() const override;
    std::vector<NSScreen> screens() const override;
    CGPoint mouseLocation() const override;
    void activateSelf() override;
    pid_t selfPid() const override;
    bool renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const override;

    const std::shared_ptr<Desk>& desk() const { return desk_; }

    // The kit's event for a desk event (characters from the US layout for key events).
    static Event eventFrom(const DeskEvent& event);

    // A left press in a display's menu bar on one of this application's status items clicks the
    // item (its menu opens), as the status bar window the item sits in takes the press on the Mac;
    // true when it did.
    bool clickStatusItem(const Event& event) const;

    // While a menu shows, the pointer and the keys are the menus' (as a pop-up that holds them):
    // the arrows, Return and Escape work them, the pointer highlights and chooses, a press outside
    // closes them, and nothing reaches the windows behind. True when the menus took the event.
    bool menusTake(const Event& event);

private:
    // The menus the desk shows now, on the display they hang on; none while no menu is tracked.
    std::vector<DisplayPainter::OpenMenu> shownMenus() const;
    // While the pointer rests on a menu's scroll arrow, the menu scrolls an item at a time.
    void stepArrowScroll();

    std::shared_ptr<Desk> desk_;
    bool routing_ = false;
    DeskFollower following_;
    CGPoint menuPointer_;          // where the pointer last was while a menu showed (desk coordinates)
    bool arrowScrolling_ = false;  // a menu scrolls while the pointer rests on its arrow
};

}  // namespace vorn
