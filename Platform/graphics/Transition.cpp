/*
 * Applies a fade or push to a layer's presentation at a given time, leaving it alone when there is
 * no sample.
 */
#include "Platform/graphics/Transition.h"

#include "Platform/graphics/Layer.h"

namespace vorn {

std::shared_ptr<Transition> Transition::make(Type type, Subtype subtype) {
    auto t = std::make_shared<Transition>();
    t->type = type;
    t->subtype = subtype;
    return t;
}

std::string Transition::rawValue(Type type) { return type == Type::fade ? "fade" : "push"; }

void Transition::apply(Layer& presentation, double parentTime) const {
    const auto s = sample(parentTime);
    if (!s) return;
    const double p = timingFunction ? timingFunction->evaluate(s->fraction) : s->fraction;
    // Multiplied, so the layer's own opacity is the value reached at p = 1.
    presentation.opacity *= p;
    if (type != Type::push) return;
    // The new content travels the layer's own width (or height) into place.
    const double rest = 1 - p;
    const CGSize size = presentation.bounds.size;
    // At p = 0.25 a 200-wide layer resting at x = 100 is drawn at -50 when it comes from the left.
    switch (subtype) {
        case Subtype::fromLeft: presentation.position.x -= rest * size.width; break;
        case Subtype::fromRight: presentation.position.x += rest * size.width; break;
        case Subtype::fromTop: presentation.position.y -= rest * size.height; break;
        case Subtype::fromBottom: presentation.position.y += rest * size.height; break;
    }
}

}  // namespace vorn
