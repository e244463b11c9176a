#pragma once
// The deck plan: the panel that fills an empty workspace's tiling area with a plan of the machine
// (its name and model in two header bands, four machine facts, four live readouts, a schematic with
// one cell per processor core glowing with its load, and a strip of five more readouts). Built
// once per rectangle; updates only rewrite the texts that changed and the cells' colours. Each
// rails window owns one, its root layer beneath the window's own. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/TextLayer.h"
#include "VornCore/console/DeckPlanText.h"

namespace vorn {

class Layer;

class DeckPlan {
public:
    using Live = DeckPlanText::Live;

    struct Machine {
        std::string name, user, model, chip;
        int cores = 1;
        int memoryGB = 0;
        std::string os;
        std::optional<int64_t> bootTime;  // seconds since the epoch
        // Read from the system.
        static Machine current();
    };

    DeckPlan();
    explicit DeckPlan(Machine machine);

    const std::shared_ptr<Layer>& root() const { return root_; }
    const Machine& machine() const { return machine_; }
    const CGRect& built() const { return built_; }

    // Rebuilds the panel for `rect` (top-down coordinates) when it differs from the last one.
    void layout(const CGRect& rect);
    void update(const Live& live);

    // What is shown, for tests and the picture: the text under a key, the core cells.
    std::optional<std::string> text(const std::string& key) const;
    const std::vector<std::shared_ptr<Layer>>& coreCells() const { return coreCells_; }
    // Layer changes made by updates (texts replaced, cells recoloured).
    uint64_t writes() const { return writes_; }
    // Seconds since the epoch now; the run loop's wall clock unless replaced.
    std::function<int64_t()> wallNow;

private:
    void field(const CGRect& g, double s);
    void label(const std::string& key, const std::string& text, double size, Font::Weight weight, const Color& colour,
               TextAlignment align, const CGRect& frame);
    void set(const std::string& key, const std::string& text);

    std::shared_ptr<Layer> root_;
    CGRect built_;
    std::map<std::string, std::shared_ptr<TextLayer>> labels_;
    std::map<std::string, std::string> lastValues_;
    std::vector<std::shared_ptr<Layer>> coreCells_;
    std::vector<double> coreAlphas_;
    Machine machine_;
    uint64_t writes_ = 0;
};

}  // namespace vorn
