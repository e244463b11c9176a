/*
 * Replays an outline's steps in their stored order into a new path; the order matters because each
 * line or curve continues from where the previous step ended.
 */
#include "Vorn/theme/SkinDrawing.h"

#include <numbers>

namespace vorn {

Path toPath(const SkinPath& outline) {
    Path path;
    // Arc steps carry degrees while addArc is given radians: 90 becomes about 1.571.
    constexpr double radians = std::numbers::pi / 180.0;
    for (const auto& s : outline.steps) {
        switch (s.kind) {
            case SkinPathStep::Kind::move: path.moveTo({s.to.x, s.to.y}); break;
            case SkinPathStep::Kind::line: path.lineTo({s.to.x, s.to.y}); break;
            case SkinPathStep::Kind::quad: path.quadCurveTo({s.control.x, s.control.y}, {s.to.x, s.to.y}); break;
            case SkinPathStep::Kind::arc:
                path.addArc({s.to.x, s.to.y}, s.radius, s.startDegrees * radians, s.endDegrees * radians, s.clockwise);
                break;
            case SkinPathStep::Kind::rect: path.addRect(toCGRect(s.rect)); break;
            case SkinPathStep::Kind::close: path.closeSubpath(); break;
        }
    }
    return path;
}

}  // namespace vorn
