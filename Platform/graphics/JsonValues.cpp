/*
 * Turns graphics values into JSON for dumps. Each overload of `of` handles one type and passes its
 * coordinates through `num`, so rounding is decided in a single place. The larger forms are built
 * from the smaller ones: a path uses the rectangle form for its bounds, and an animation value is
 * dispatched to the overload for whatever type it holds. An absent value, such as a null rectangle
 * or a missing colour, becomes JSON null instead of being left out.
 */
#include "Platform/graphics/JsonValues.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fmt/format.h>

namespace vorn::graphics_json {

// Infinity and NaN become 0, as JSON has no number for them. For instance 1.23456 becomes 1.2346,
// while -0.00004 rounds to a negative zero, which the last line turns into a plain 0.
double num(double v) {
    if (!std::isfinite(v)) return 0;
    double r = std::round(v * 10000) / 10000;
    return r == 0 ? 0 : r;  // no "-0"
}

nlohmann::json of(CGPoint p) { return nlohmann::json::array({num(p.x), num(p.y)}); }
nlohmann::json of(CGSize s) { return nlohmann::json::array({num(s.width), num(s.height)}); }
nlohmann::json of(const CGRect& r) {
    if (r.isNull()) return nullptr;
    return nlohmann::json::array({num(r.origin.x), num(r.origin.y), num(r.size.width), num(r.size.height)});
}
nlohmann::json of(const AffineTransform& t) {
    return nlohmann::json::array({num(t.a), num(t.b), num(t.c), num(t.d), num(t.tx), num(t.ty)});
}
nlohmann::json of(const std::optional<Color>& c) {
    if (!c) return nullptr;
    return c->hex();
}

// Writes one string per element, a letter followed by its points: control points come first and
// the end point last, as the elements store them.
nlohmann::json of(const Path& p) {
    nlohmann::json elements = nlohmann::json::array();
    auto pt = [](CGPoint q) { return fmt::format("{} {}", num(q.x), num(q.y)); };
    for (const Path::Element& e : p.elements()) {
        switch (e.kind) {
        case Path::Kind::moveTo: elements.push_back("M " + pt(e.points[0])); break;
        case Path::Kind::lineTo: elements.push_back("L " + pt(e.points[0])); break;
        case Path::Kind::quadTo: elements.push_back("Q " + pt(e.points[0]) + " " + pt(e.points[1])); break;
        case Path::Kind::curveTo:
            elements.push_back("C " + pt(e.points[0]) + " " + pt(e.points[1]) + " " + pt(e.points[2]));
            break;
        case Path::Kind::close: elements.push_back("Z"); break;
        }
    }
    // The nested braces become a JSON object, because each inner pair starts with a string.
    return {{"bounds", of(p.pathBoundingBox())}, {"elements", elements}};
}

// The visitor has one overload per type the variant can hold, so a bool stays true or false and is
// not written as a number. A type newly added to the variant needs an overload here.
nlohmann::json of(const AnimValue& v) {
    struct V {
        nlohmann::json operator()(std::monostate) const { return nullptr; }
        nlohmann::json operator()(double d) const { return num(d); }
        nlohmann::json operator()(bool b) const { return b; }
        nlohmann::json operator()(CGPoint p) const { return of(p); }
        nlohmann::json operator()(CGSize s) const { return of(s); }
        nlohmann::json operator()(const CGRect& r) const { return of(r); }
        nlohmann::json operator()(const Color& c) const { return c.hex(); }
        nlohmann::json operator()(const AffineTransform& t) const { return of(t); }
        nlohmann::json operator()(const Path& p) const { return of(p); }
        nlohmann::json operator()(const std::vector<Color>& cs) const {
            nlohmann::json a = nlohmann::json::array();
            for (const Color& c : cs) a.push_back(c.hex());
            return a;
        }
        nlohmann::json operator()(const std::vector<double>& ds) const {
            nlohmann::json a = nlohmann::json::array();
            for (double d : ds) a.push_back(num(d));
            return a;
        }
    };
    return std::visit(V{}, v);
}

}  // namespace vorn::graphics_json
