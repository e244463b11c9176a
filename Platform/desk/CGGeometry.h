#pragma once
// Points, sizes and rectangles of the simulated window server. Unless a function says otherwise they
// are in global desk coordinates: origin at the top-left corner of the primary display, y downwards,
// as Core Graphics events, the window list and Accessibility use them. They are the graphics code's
// own Core Graphics geometry, so the desk and the drawing code speak one type.
#include "Platform/graphics/Geometry.h"
