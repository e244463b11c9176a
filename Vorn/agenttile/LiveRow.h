#pragma once
// The row under the transcript while the session works: a console elbow tagged "WORKING", the
// status line, the elapsed time and a light sweeping along a thin rail.
#include <memory>
#include <string>

#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"

namespace vorn {

class LiveRow : public View {
public:
    explicit LiveRow(CGRect frame = {});
    bool isFlipped() const override { return true; }

    std::shared_ptr<ShapeLayer> elbow = std::make_shared<ShapeLayer>();
    std::shared_ptr<TextLayer> tagLayer = TextLayer::make();
    std::shared_ptr<TextLayer> status = TextLayer::make();
    std::shared_ptr<TextLayer> clock = TextLayer::make();
    std::shared_ptr<Layer> rail = Layer::make();
    std::shared_ptr<GradientLayer> scan = std::make_shared<GradientLayer>();
    std::string lastStatus;

    void layout() override;
    // A new status fades in (once per change); the clock is rewritten every time.
    void set(const std::string& statusText, const std::string& elapsed);
};

}  // namespace vorn
