#pragma once
// Where the pointer is, as AppKit reports it.
#include "Platform/desk/CGGeometry.h"

namespace vorn {

// The pointer in AppKit coordinates (NSEvent.mouseLocation): origin at the bottom left of the
// primary display, y upwards.
CGPoint NSEventMouseLocation();

}  // namespace vorn
