#include "Vorn/desk/SnapSwitch.h"

#include <atomic>
#include <future>
#include <memory>

#include "Platform/core/SerialQueue.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/base/Log.h"
#include "VornCore/layout/SnapPlan.h"

namespace vorn::Snap {

namespace {

constexpr char kCaller[] = "vorn-snap";

// The switches' one worker, made at the first switch and kept for the program's life (a switch may
// be asked from any thread, up to the end).
SerialQueue& worker() {
    static SerialQueue* const queue = new SerialQueue("vorn.snap");
    return *queue;
}

// One switch, on the worker: stores it, changes each setting and reports how each went.
Report switchNow(bool on) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool("snap.windows", on);
    Report report;
    std::string joined;
    for (const auto& item : SnapPlan::items()) {
        const std::string key = "snap.before." + std::string(item.id);
        const std::string value = on ? std::string(item.snap) : defaults.string(key).value_or(std::string(item.macDefault));
        if (KespDoor::present()) KespDoor::ensureIndex(kCaller);
        // Without the tool nothing runs and the answer says so.
        const KespDoor::Answer answer = KespDoor::ask({"--json", "run", std::string(item.id), "--", value}, kCaller);
        if (on) {
            // The first switch-on's value stays: a second one must not record the snap value.
            if (!defaults.contains(key))
                defaults.setString(key, SnapPlan::restoreValue(answer.output, item.macDefault));
        } else {
            defaults.remove(key);
        }
        report.lines.push_back(std::string(item.id) + " \u2192 " + value + " (" + SnapPlan::verdict(answer.output) + ")");
        joined += (joined.empty() ? "" : "; ") + report.lines.back();
        if (auto why = SnapPlan::failure(answer.output, answer.problem)) report.failed.push_back(std::string(item.id) + ": " + *why);
    }
    Log::info(std::string("snap: ") + (on ? "on" : "off") + " \u2014 " + joined);
    return report;
}

}  // namespace

void queue(bool on, std::function<void(Report)> done) {
    // The switches queued and not yet done: one asked while another runs says in the log that it waits.
    static std::atomic<int> pending{0};
    if (int before = pending.fetch_add(1); before > 0)
        Log::info(std::string("snap: ") + (on ? "on" : "off") + " waits for the " + std::to_string(before) +
                  (before == 1 ? " switch" : " switches") + " asked before it");
    worker().async([on, done = std::move(done)] {
        Report report = switchNow(on);
        pending.fetch_sub(1);
        if (done) done(std::move(report));
    });
}

Report apply(bool on) {
    auto result = std::make_shared<std::promise<Report>>();
    std::future<Report> answer = result->get_future();
    queue(on, [result](Report report) { result->set_value(std::move(report)); });
    return answer.get();
}

std::vector<std::string> set(bool on) { return apply(on).lines; }

}  // namespace vorn::Snap
