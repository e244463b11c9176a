#pragma once
// The desk's services as a part of the desk, made with the window manager: the Cloudflare tile and
// the fleet-comms panel, the AI usage meters, the notification comms, the info cards and what the
// doctor reports. It is the manager's `DeskServiceHooks`; the verbs and the shell find it from a
// manager with `deskServiceParts`. Main thread only.
#include <memory>

#include "Vorn/windows/DeskServiceHooks.h"

namespace vorn {

class CloudflarePanel;
class DeskComms;
class DeskCore;
class DeskInfoCards;
class DeskUsage;
class RunLoop;
class TolloPanel;
struct DoctorProbes;
struct MachineReadings;

class DeskServiceParts final : public DeskServiceHooks {
public:
    DeskServiceParts(const std::shared_ptr<DeskCore>& wm, RunLoop& loop);
    ~DeskServiceParts() override;
    DeskServiceParts(const DeskServiceParts&) = delete;
    DeskServiceParts& operator=(const DeskServiceParts&) = delete;

    // The service panels (tests replace their clients).
    std::shared_ptr<CloudflarePanel> cloudflarePanel;
    std::shared_ptr<TolloPanel> tolloPanel;
    // The AI usage meters, the notification comms and the info cards, which read both.
    std::shared_ptr<DeskUsage> deskUsage;
    std::shared_ptr<DeskComms> deskComms;
    std::shared_ptr<DeskInfoCards> deskInfoCards;
    // What the doctor reads of services beyond the desk (the shell makes it and fills it in).
    std::shared_ptr<DoctorProbes> doctorProbes;
    // The machine's readings the shell installs, which the info cards, the doctor and the consoles'
    // deck plan read.
    const std::shared_ptr<MachineReadings> readings;

    void start() override;
    void startCards() override;
    void configApplied(const VornConfig& config) override;
    void reopenPanels() override;
    void toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                       const std::optional<std::string>& current) override;
    void claudeLiveChanged(bool on) override;
    bool closeTile(const std::string& title) override;

private:
    RunLoop& loop_;
    // The desk the services live in: a step still waiting once it is gone does nothing.
    std::weak_ptr<DeskCore> desk_;
};

// The desk's services of a manager made with them.
DeskServiceParts& deskServiceParts(DeskCore& wm);

}  // namespace vorn
