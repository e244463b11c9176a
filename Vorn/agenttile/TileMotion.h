#pragma once
// The agent tile's motion: the slide and fade of a tab switch, the bounce at either end of the tabs,
// the soft fades when the transcript is replaced or filtered, and the drawers' moves. Every one is
// skipped under the system's Reduce Motion setting (the view takes its end state at once); each is
// keyed, so a newer one replaces one still running.
#include <string>

#include "Platform/graphics/Geometry.h"

namespace vorn {

class View;

namespace TileMotion {

// A tab switch: the transcript pushed in from the side it comes from, the frame faded.
void slideSwitch(View& transcript, View& frame, bool forward);
// The transcript nudged and back at either end of the tabs.
void bounce(View& transcript, int direction);
// A cross-fade of the view's next contents.
void fade(View& view, double seconds, const std::string& key);
// Sets a view's opacity, animating to it from where it stands.
void fadeAlpha(View& view, double to, double seconds, const std::string& key);
// Frames a view, animating its layer from where it stood.
void moveAnimated(View& view, const CGRect& to, double seconds);

}  // namespace TileMotion

}  // namespace vorn
