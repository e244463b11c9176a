#pragma once
// The board's agent row lives with the board's other rules.
#include "VornCore/bridge/BridgeAgent.h"
