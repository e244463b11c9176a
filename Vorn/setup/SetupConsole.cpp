#include "Vorn/setup/SetupConsole.h"

#include "Vorn/desk/OwnTileWindow.h"

namespace vorn {

SetupConsole::SetupConsole() : window(makeOwnTileWindow("VORN\u00b7SETUP")) {}

}  // namespace vorn
