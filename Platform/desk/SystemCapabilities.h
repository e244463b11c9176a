#pragma once
// What this process may do and what the system around it says, apart from its windows: the
// Accessibility trust and its prompt, the grants (screen capture, developer tools, the microphone),
// the private window-server calls, reduced motion, the thermal state and Accessibility's default
// messaging time-out. Each platform answers them once, beside its window system (the simulated desk
// from its description, a real display from what the machine has); callers ask `current()`.
//
// Any thread.
#include <memory>

namespace vorn {

class SystemCapabilities {
public:
    virtual ~SystemCapabilities() = default;

    // The installed window system's capabilities; null when it answers none.
    static std::shared_ptr<SystemCapabilities> current();

    enum class DeveloperTools { unavailable, granted, missing };
    enum class Microphone { notDetermined, authorized, denied, restricted };
    enum class SkyLightRefusal { none, query, iterator };

    // Accessibility: whether this process is trusted; asking with a prompt may grant it.
    virtual bool trusted() const = 0;
    virtual bool checkTrust(bool prompt) = 0;
    // The private element-to-window-number call, the window list and the private window server.
    virtual bool privateWindowCall() const = 0;
    virtual bool windowListAvailable() const = 0;
    virtual bool skyLight() const = 0;
    virtual SkyLightRefusal skyLightRefusal() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual bool screenCaptureGranted() const = 0;
    virtual DeveloperTools developerTools() const = 0;
    virtual Microphone microphone() const = 0;
    // Asks for the microphone; answers whether it is granted now.
    virtual bool requestMicrophone() = 0;
    virtual int thermalState() const = 0;
    virtual void setDefaultMessagingTimeout(double seconds) = 0;
};

}  // namespace vorn
