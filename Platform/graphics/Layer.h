#pragma once
// A retained layer in the manner of CALayer, with the origin at the top left and y growing
// downwards. Plain properties are public fields (set them directly: changes show at once); a
// change made through changeValue() animates implicitly as the current transaction says; geometry,
// the tree, the mask and animations go through methods.
//
// Time: each layer has its own time space, (parent time − beginTime) × speed + timeOffset, the
// root's parent time being the media time (currentMediaTime()). Setting speed to 0 and timeOffset
// to the current local time freezes a layer and everything below it where it stands.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/graphics/AnimValue.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/LayerFilter.h"

namespace vorn {

class GraphicsContext;

enum class ContentsGravity { center, top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, resize,
                             resizeAspect, resizeAspectFill };

// Which corners cornerRadius rounds; minY is the top edge.
enum CornerMask : unsigned {
    minXMinYCorner = 1,
    maxXMinYCorner = 2,
    minXMaxYCorner = 4,
    maxXMaxYCorner = 8,
    allCorners = 15,
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }
    Layer() = default;
    virtual ~Layer();

    std::string name;

    // Geometry.
    CGRect bounds;
    CGPoint position;
    CGPoint anchorPoint{0.5, 0.5};
    double zPosition = 0;
    AffineTransform transform;
    // Applied to the sublayers about the anchor point.
    AffineTransform sublayerTransform;

    // Look.
    double opacity = 1;
    bool hidden = false;
    std::optional<Color> backgroundColor;
    std::optional<Color> borderColor = Color::black();
    double borderWidth = 0;
    double cornerRadius = 0;
    unsigned maskedCorners = allCorners;
    bool masksToBounds = false;
    std::optional<Color> shadowColor = Color::black();
    double shadowOpacity = 0;
    double shadowRadius = 3;
    CGSize shadowOffset{0, 3};  // y down: the default shadow falls below the layer
    // Applied in order to what the layer and its sublayers draw (before the mask and the shadow).
    std::vector<LayerFilter> filters;

    // Contents: an image drawn into the bounds by gravity; its size in points is its pixel size
    // divided by contentsScale.
    std::optional<Image> contents;
    ContentsGravity contentsGravity = ContentsGravity::resize;
    double contentsScale = 1;

    // Timing of this layer's time space.
    double beginTime = 0;
    double speed = 1;
    double timeOffset = 0;

    // The rectangle in the superlayer's coordinates (the transformed bounds around the anchor).
    CGRect frame() const;
    // Sets position and bounds size so that the untransformed layer covers `r`.
    void setFrame(const CGRect& r);

    // Tree.
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    // Below/above `sibling`; at the bottom/top when `sibling` is not a sublayer.
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    void removeAllSublayers();
    // The layer whose alpha masks this one, in this layer's coordinates; it has no superlayer.
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);

    // Animations. Adding copies the animation (later changes to the caller's object do not show),
    // replaces one under the same key and fills a begin time of 0 with the layer's current time.
    // An empty key adds an animation that cannot be looked up or replaced.
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // Animations that ended and are removed on completion are gone from these answers.
    std::shared_ptr<const Animation> animation(const std::string& key);
    std::vector<std::string> animationKeys();
    // Drops the animations of this layer and its sublayers that completed by `mediaTime`.
    void removeCompletedAnimations(double mediaTime);

    // Time conversion: a time of layer `from` (nullptr: media time) into this layer's time space.
    double convertTime(double t, const Layer* from) const;
    double localTime(double mediaTime) const { return convertTime(mediaTime, nullptr); }

    // A copy of this layer's properties (no sublayers) as its animations show them at `mediaTime`.
    std::shared_ptr<Layer> presentation(double mediaTime) const;
    std::shared_ptr<Layer> presentation() const;
    // The same at a time of this layer's own time space (renderers walk the tree with it).
    std::shared_ptr<Layer> presentationAtLocalTime(double localTime) const;
    // Whether the layer holds any animation (in effect, waiting to begin or kept after its end): only
    // such a layer can show other values than its own.
    bool hasAnimations() const { return !animations_.empty(); }
    // How many it holds, those without a key and those that ended but are not yet dropped included.
    size_t animationCount() const { return animations_.size(); }
    // Keys of the animations still in effect or kept at a local time.
    std::vector<std::string> animationKeysAtLocalTime(double localTime) const;

    // Property access by key path, as animations use it ("opacity", "position.x", "bounds.size",
    // "transform.scale", "backgroundColor", and the subclasses' own). Unknown keys read as empty
    // and refuse writes.
    virtual AnimValue value(const std::string& key) const;
    virtual bool setValue(const std::string& key, const AnimValue& v);
    // Sets a property by key path as an assignment in Core Animation does: unless the current
    // transaction disables actions (Transaction), an implicit animation under the key path moves
    // what the layer shows from its present look to the new value, with the transaction's duration
    // and timing curve. False, and nothing changed, for an unknown key or a value of the wrong kind.
    bool changeValue(const std::string& key, const AnimValue& v);

    // Rendering and description hooks.
    virtual const char* typeName() const { return "layer"; }
    virtual std::shared_ptr<Layer> clone() const { return cloneAs<Layer>(); }
    // Draws what the layer itself shows above its background, in its bounds' coordinates.
    virtual void drawContents(GraphicsContext& ctx, double localTime) const;
    // The rectangle, in bounds coordinates, that what the layer itself draws (background, contents,
    // border) stays inside, so that a renderer may pass over a layer where it paints only outside
    // it; none when it may draw anywhere (a type that draws its own contents without saying where).
    virtual std::optional<CGRect> ownDrawingBox() const;
    virtual void describe(nlohmann::json& out) const;

    // The layer's bounds as a path with its corner radius on the masked corners. Kept between
    // frames while the bounds and corners stay (valid until the next call with another inset).
    const Path& roundedBoundsPath(double inset = 0) const;

protected:
    template <class T>
    std::shared_ptr<T> cloneAs() const {
        std::shared_ptr<T> c(new T(static_cast<const T&>(*this)));
        c->superlayer_ = nullptr;
        c->maskHost_ = nullptr;
        c->sublayers_.clear();
        c->mask_.reset();
        c->animations_.clear();
        return c;
    }
    Layer(const Layer&) = default;
    // The bounds and where the contents image stands by its gravity.
    CGRect boundsAndContentsBox() const;

private:
    // Where the contents image is drawn by its gravity; none without one.
    std::optional<CGRect> contentsRect() const;
    // The contents as drawn into `place` of `ctx`: a copy filtered down once where they show at
    // well under their pixels' size, else themselves.
    const Image& contentsAsDrawn(GraphicsContext& ctx, const CGRect& place) const;
    // Below this share of their pixels a picture is shown from a smaller copy.
    static constexpr double kShrunkContents = 0.75;
    struct ShrunkContents {
        Bitmap from;  // held, so that its pixels are not taken for another's
        int width = 0, height = 0;
        Image image;
    };
    // Shared by the copies the renderer makes of an animated layer.
    mutable std::shared_ptr<ShrunkContents> shrunk_;
    void adopt(const std::shared_ptr<Layer>& layer);
    void applyAnimations(Layer& target, double localTime) const;

    Layer* superlayer_ = nullptr;
    Layer* maskHost_ = nullptr;  // the layer this one masks: its time parent
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::shared_ptr<Layer> mask_;
    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> animations_;
    // The last rounded bounds paths made: the outline itself (inset 0) and one inset (a border's).
    struct BoundsPath {
        CGRect bounds;
        double radius = 0, inset = 0;
        unsigned corners = 0;
        std::shared_ptr<const Path> path;
    };
    mutable BoundsPath boundsPaths_[2];
};

}  // namespace vorn
