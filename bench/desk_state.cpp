// Cost of saving and restoring the desk, printed as ratios from one run: the capture `persist()`
// makes after every layout pass (10, 100 and 500 windows on 3 displays) against that layout pass,
// and one encode plus atomic write of the state; a profile recall and the launch's window restore
// (50, 200 and 1000 windows) against the structure signature of the same desk (binding is leaves ×
// candidates, the signature one walk).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/DeskPersistence.h"
#include "VornCore/desk/PersistedStateCoding.h"
#include "bench/BenchDesk.h"
#include "bench/DeskStage.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

using Stage = bench::DeskStage;
// Built on the first call and kept until the program ends, so the scenes of all benchmarks share
// one run loop and one home directory, and both outlive every Scene.
Stage& stage() {
    static Stage s("desk");
    return s;
}

// `total` windows of five applications spread over three 1920 × 1080 displays, each display's share
// dealt over its first three workspaces, all managed.
struct Scene : bench::BenchDesk {
    // One actor per application, in the order of the pids, so the same index picks a window's
    // process and its actor. The scene holds these references itself so that idle() can wait on
    // them.
    std::vector<std::shared_ptr<AXActor>> actors;

    // The order matters: displays and applications exist before the manager is made, and the
    // actors before the windows that point to them. Windows are then entered by hand in the desk,
    // the manager's maps and a workspace tree, and all four must agree on the id.
    explicit Scene(int total) {
        Stage& s = stage();
        std::vector<DeskDisplay> list;
        for (int d = 0; d < 3; ++d) {
            DeskDisplay display;
            display.id = uint32_t(d + 1);
            // The displays stand side by side, with left edges at 0, 1920 and 3840.
            display.frame = CGRect(1920.0 * d, 0, 1920, 1080);
            display.uuid = "BENCH-" + std::to_string(d);
            list.push_back(display);
        }
        installDesk(s.loop, list);
        std::vector<pid_t> pids;
        for (int a = 0; a < 5; ++a) {
            DeskApplication app;
            app.name = "App" + std::to_string(a);
            app.bundle = "com.bench.app" + std::to_string(a);
            pids.push_back(desk->launch(app));
        }
        makeManager(s.loop);
        wm->persistence->stateStore = std::make_shared<StateStore>(s.loop, s.home + "/state.json");
        for (pid_t pid : pids) actors.push_back(wm->actor(pid, "Bench"));
        // The animator's write does nothing, so frames worked out by a layout or a recall are not
        // sent on through it, and the timings leave that cost out.
        wm->animator->write = [](WindowID, const AXUIElementRef&, std::optional<CGPoint>, std::optional<CGSize>) {};
        wm->animator->onSettled = nullptr;
        std::vector<DisplayState*> displays;
        // Taken in displayOrder, so the dealing below follows the manager's own order and not that
        // of the map. The pointers stay owned by the manager.
        for (const auto& key : wm->displayOrder) displays.push_back(wm->displays.at(key).get());
        for (int i = 0; i < total; ++i) {
            DisplayState& display = *displays[size_t(i) % displays.size()];
            const size_t app = size_t(i) % pids.size();
            DeskWindow w;
            w.pid = pids[app];
            w.bounds = CGRect(display.bounds.minX() + 100, 100, 400, 300);
            uint32_t id = desk->openWindow(w).value_or(0);
            Managed m;
            m.id = id;
            m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, w.pid, id);
            m.actor = actors[app];
            m.pid = w.pid;
            m.appName = "App" + std::to_string(app);
            m.bundleID = "com.bench.app" + std::to_string(app);
            m.display = display.key;
            // Dividing by 3 first moves on to the next workspace only when each display has had a
            // window. Window 7 goes to display 1, workspace 2, and windows 0 to 8 fill the nine
            // pairs once each. With a plain i % 3 a display would get all its windows on one
            // workspace.
            m.workspace = (i / 3) % 3;
            wm->windows[id] = m;
            wm->knownFrames[id] = Rect{display.bounds.minX() + 100, 100, 400, 300};
            // The workspace number is used as an index here, so it counts from 0, and every
            // display needs at least three spaces.
            display.spaces[size_t(m.workspace)]->tree.insert(id);
        }
    }
    ~Scene() {
        // The actors go with the manager, before its queues are waited for.
        wm.reset();
        // These are the scene's own references; if they were kept, the actors would still be alive
        // during tearDown.
        actors.clear();
        tearDown(10);
    }
    // Called inside the timed loops, so work an iteration leaves with the actors counts towards
    // that iteration and does not run on into the next.
    void idle() {
        for (auto& actor : actors) actor->waitIdle();
    }
};

// The scene is built before the loop, so only the capture is timed.
void BM_PersistCapture(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scene.wm->persistence->captureState());
}

// One iteration lays out all three displays, which makes it comparable with a capture of the whole
// desk. It is the divisor for both the capture and the write.
void BM_LayoutPass(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        for (auto& [key, display] : scene.wm->displays) scene.wm->applyLayout(*display, false, false);
        scene.idle();
    }
}

// The state is captured once up front, so the capture is not counted twice in the report. Each
// iteration encodes the same state again and replaces the same file, which is separate from the
// scene's own state.json.
void BM_EncodeAndWrite(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    const PersistedState captured = scene.wm->persistence->captureState();
    const std::string path = stage().home + "/bench-state.json";
    for (auto _ : state) {
        auto text = encodePersistedState(captured);
        benchmark::DoNotOptimize(writeFileAtomically(path, *text));
    }
}

// The profile comes from the same scene, so its entries refer to displays that at() can find; an
// unknown key would throw. Recalls repeat on one desk, each starting from what the previous one
// left.
void BM_Recall(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    const TileProfile profile = scene.wm->tileProfiles->captureProfile("BENCH");
    for (auto _ : state) {
        for (const auto& [key, entry] : profile.displays) scene.wm->tileProfiles->recall(entry, *scene.wm->displays.at(key), "BENCH");
        scene.idle();
    }
}

void BM_RestoreWindows(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        // restoreWindows is called directly here, so the flag is raised by hand around it. It is
        // down again before the wait for the actors.
        scene.wm->restoring = true;
        scene.wm->persistence->restoreWindows();
        scene.wm->restoring = false;
        scene.idle();
    }
}

// Each iteration also captures a fresh profile, so the divisor for recall and restore is capture
// plus signature, not the signature alone.
void BM_Signature(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TileProfiles::structureSignature(scene.wm->tileProfiles->captureProfile("NOW")));
}

// The arguments become part of the benchmark names, as in BM_PersistCapture/10. The lists here and
// the loops in main must hold the same numbers, or a ratio asks for a name that was never run.
BENCHMARK(BM_PersistCapture)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutPass)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeAndWrite)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recall)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreWindows)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Signature)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (int n : {10, 100, 500}) {
            const std::string arg = "/" + std::to_string(n);
            r.ratio("persist capture / layout pass (" + std::to_string(n) + " windows)", "BM_PersistCapture" + arg,
                    "BM_LayoutPass" + arg);
            r.ratio("encode + atomic write / layout pass (" + std::to_string(n) + " windows)", "BM_EncodeAndWrite" + arg,
                    "BM_LayoutPass" + arg);
        }
        // From 50 to 1000 windows a single walk grows 20 times, while leaves × candidates can grow
        // up to 400 times. A ratio that climbs along these three sizes therefore shows the cost of
        // the pairing.
        for (int n : {50, 200, 1000}) {
            const std::string arg = "/" + std::to_string(n);
            r.ratio("recall / structure signature (" + std::to_string(n) + " windows)", "BM_Recall" + arg, "BM_Signature" + arg);
            r.ratio("restoreWindows / structure signature (" + std::to_string(n) + " windows)", "BM_RestoreWindows" + arg,
                    "BM_Signature" + arg);
        }
    });
}
