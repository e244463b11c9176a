#pragma once
// The kernel's wireless configuration interface (nl80211, over generic netlink through libnl): the
// link of one Wi-Fi interface — network name, access point, operating channel and width, the
// station's signal and transmit rate, the channel's noise and the access point's information
// elements. Every answer is awaited at most `timeoutMs` per message, so a stuck driver costs the
// caller a bounded wait; nothing is cached between reads.
#include <string>

#include "VornCore/instruments/WirelessRules.h"

namespace vorn::WirelessLink {

// How much to ask: the signal and rate alone (the once-a-second sample), or the whole link
// (channel noise, the access point's elements) for the Wi-Fi card.
enum class Depth { signal, full };

// The facts of the interface with this name; `error` says why nothing (or not everything) could
// be read: no nl80211 in the kernel, no such interface, a time-out.
WirelessFacts read(const std::string& interfaceName, Depth depth, int timeoutMs = 200);

}  // namespace vorn::WirelessLink
