/*
 * Owns the desk's service panels, usage, comms, info cards and machine readings, and passes the
 * desk's calls on to them. The constructor creates and connects them, and start sets the usage and
 * the cards going. Later calls go straight to the part concerned.
 */
#include "Vorn/tiles/DeskServiceParts.h"

#include "Vorn/cards/DeskInfoCards.h"
#include "Vorn/cloudflare/CloudflarePanel.h"
#include "Vorn/comms/DeskComms.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

DeskServiceParts::DeskServiceParts(const std::shared_ptr<DeskCore>& wm, RunLoop& loop)
    : cloudflarePanel(CloudflarePanel::make(wm, loop)), tolloPanel(TolloPanel::make(wm, loop)),
      deskUsage(std::make_shared<DeskUsage>(*wm)), deskComms(std::make_shared<DeskComms>(*wm)),
      deskInfoCards(std::make_shared<DeskInfoCards>(*wm)), readings(std::make_shared<MachineReadings>()), loop_(loop),
      desk_(wm) {
    // The cards get plain pointers to parts owned here, so those parts must not be replaced
    // without setting the pointers again.
    deskUsage->service = AIUsageService::make(loop);
    deskInfoCards->usage = deskUsage.get();
    deskInfoCards->comms = deskComms.get();
    deskInfoCards->readings = readings.get();
}

DeskServiceParts::~DeskServiceParts() = default;

void DeskServiceParts::start() {
    deskUsage->start();
    deskInfoCards->start();
    // The ask assistant's desk tool readies its index well after launch, off the main thread.
    loop_.after(KespDoor::warmUpDelay, [desk = desk_] {
        if (desk.lock()) KespDoor::warmUpInBackground();
    });
}

void DeskServiceParts::startCards() { deskInfoCards->start(); }

void DeskServiceParts::configApplied(const VornConfig& config) {
    deskUsage->copySettings(config);
    if (deskUsage->service) deskUsage->service->refresh();
}

void DeskServiceParts::reopenPanels() {
    cloudflarePanel->reopen();
    tolloPanel->reopen();
}

void DeskServiceParts::toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount,
                                     const std::vector<DeskShape>& shapes, const std::optional<std::string>& current) {
    deskInfoCards->toggleLayouts(anchor, kind, windowCount, shapes, current);
}

void DeskServiceParts::claudeLiveChanged(bool on) { deskUsage->liveChanged(on); }

// The second panel is asked just when the first did not close the tile; false means neither did.
bool DeskServiceParts::closeTile(const std::string& title) {
    return cloudflarePanel->closeNamed(title) || tolloPanel->closeNamed(title);
}

// The desk's services must be set and be of this class: the cast to a reference throws
// std::bad_cast for another type.
DeskServiceParts& deskServiceParts(DeskCore& wm) { return dynamic_cast<DeskServiceParts&>(*wm.services); }

}  // namespace vorn
