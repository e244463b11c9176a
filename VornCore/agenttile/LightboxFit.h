#pragma once
// Where the lightbox puts its picture: the view inset by 24 points and lifted 4, the picture scaled
// to fit it (never more than four times its size) and centred; and its corner pill.
#include "VornCore/geometry/Rect.h"

namespace vorn::LightboxFit {

Rect box(const Rect& bounds);
// The picture's rectangle; the whole box when either side of the picture is not positive.
Rect picture(const Rect& bounds, double width, double height);
Rect pill(const Rect& bounds);

}  // namespace vorn::LightboxFit
