// The rail export: 0.2 s after a list repaint, the rows drawn and the cog rectangle are written to
// rail.json in the support folder, atomically, for programs outside the application.
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/console/ConsoleExport.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/console/RailExport.h"

namespace vorn {

namespace {
constexpr double kDebounce = 0.2;
}  // namespace

void ConsoleExport::writeRailJSON() {
    if (s.railWrite) return;
    std::weak_ptr<ConsoleWindow*> weak = alive_;
    s.railWrite = RunLoop::main().after(kDebounce, [weak] {
        auto self = weak.lock();
        if (!self) return;
        ConsoleWindow& c = **self;
        c.s.railWrite = 0;
        std::vector<RailExport::Row> rows;
        for (const auto& [rect, item] : c.s.rowHits)
            rows.push_back(RailExport::Row{toRect(rect), item.id, item.name, item.bundleID, item.exempt, item.floating,
                                           item.focused});
        std::string path = c.railPath.empty() ? Paths::join(Paths::appSupport(), "rail.json") : c.railPath;
        std::string folder = Paths::parent(path);
        Result<void, std::string> written = tl::unexpected("cannot create " + folder);
        if (Paths::makeDirectories(folder, 0700)) written = writeFileAtomically(path, RailExport::json(rows, toRect(c.s.cogRect)));
        if (!written) {
            // One warning per run of failed writes: a stale file is noticed without flooding the log.
            if (!c.railExport().failing_) Log::warn("rail: cannot write " + path + " \u2014 " + written.error());
            c.railExport().failing_ = true;
        } else {
            c.railExport().failing_ = false;
        }
    });
}

}  // namespace vorn
