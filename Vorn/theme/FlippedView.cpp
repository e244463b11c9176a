/*
 * Gives the view its own layer with a transparent background.
 */
#include "Vorn/theme/FlippedView.h"

namespace vorn {

FlippedView::FlippedView(CGRect frame) : View(frame) {
    setWantsLayer(true);
    layer()->backgroundColor = Color::clear();
}

}  // namespace vorn
