#pragma once
// The port the other machines' remote-session servers listen on: the usual one, or the number in
// VORN_REMOTE_PORT when it holds a valid one (tests serve on a free port of the loopback).
#include <cstdint>

namespace vorn {

uint16_t remoteServerPort();

}  // namespace vorn
