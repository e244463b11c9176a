#include "Vorn/desk/WebPanel.h"

#include "Vorn/desk/OwnTileWindow.h"

namespace vorn {

WebPanel::WebPanel(const WebPanelCatalog::Entry& entry)
    : name(entry.name), url(entry.url), window(makeOwnTileWindow(entry.name)) {}

}  // namespace vorn
