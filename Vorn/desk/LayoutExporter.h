#pragma once
// Keeps "layout.json" (beside the desk state file) up to date: each chrome redraw asks for an export
// 0.2 s later unless one is already due, so a burst of redraws costs one write showing the state at
// the time of writing. `cliLayout` answers the file's object.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/core/RunLoop.h"
#include "VornCore/desk/LayoutExport.h"

namespace vorn {

class LayoutExporter {
public:
    using Source = std::function<LayoutExport()>;
    static constexpr double delay = 0.2;

    LayoutExporter(RunLoop& loop, std::string path, Source source);
    ~LayoutExporter();
    LayoutExporter(const LayoutExporter&) = delete;
    LayoutExporter& operator=(const LayoutExporter&) = delete;

    // "layout.json" in the folder of the desk state file.
    static std::string defaultPath();

    void writeLayoutJSON();
    // Writes the export at once, cancelling the pending one (a reply that quotes the file sees the
    // desk as it is now).
    void writeNow();
    // The file's object; an empty object when it is missing, unreadable or not a JSON object.
    nlohmann::json cliLayout() const;
    bool scheduled() const { return layoutWrite_ != 0; }
    size_t writes() const { return writes_; }

private:
    void exportNow();

    RunLoop& loop_;
    std::string path_;
    Source source_;
    uint64_t layoutWrite_ = 0;
    size_t writes_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
