#pragma once
// The setup model of the plexa messages service that produces the provider command: its status,
// pairing and step answers decoded, the service verbs of each step, and the setup rows (install, then
// one per step) that the setup console draws and the setup command reports. Pure; running the
// service is the caller's business.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::MessagesSetup {

enum class StepState { done, todo, blocked };
std::string_view rawValue(StepState state);
std::optional<StepState> stepStateFromRaw(std::string_view raw);

struct Step {
    std::string id;
    bool ok = false;
    std::optional<std::string> detail;
    std::optional<std::string> fix;
    bool operator==(const Step&) const = default;
};

struct Status {
    std::string state;
    std::vector<Step> steps;
    std::optional<std::string> mode;
    std::optional<std::string> provider;

    bool quiet() const;
    bool ready() const;
    std::optional<Step> due() const;
    bool operator==(const Status&) const = default;
};

struct PairEvent {
    enum class Kind { shape, done };
    Kind kind = Kind::done;
    std::string shape;           // shape: the one to tap
    std::int64_t expiresIn = 0;  // shape: seconds
    bool paired = false;         // done
    std::optional<std::string> detail;  // done
    bool operator==(const PairEvent&) const = default;
};

struct StepAnswer {
    bool ok = false;
    std::optional<std::string> detail;
    bool operator==(const StepAnswer&) const = default;
};

struct Row {
    struct Action {
        enum class Kind { run, install, signIn, none };
        Kind kind = Kind::none;
        std::string step;  // run: the step id
        bool operator==(const Action&) const = default;
    };
    std::string id;
    std::string title;
    StepState state = StepState::blocked;
    std::string detail;
    std::optional<std::string> fix;
    Action action;
    bool operator==(const Row&) const = default;
};

inline constexpr std::string_view chromeProfile = "Vorn Messages";
const std::map<std::string, std::vector<std::string>>& verbs();
const std::map<std::string, std::string>& titles();
const std::map<std::string, std::string>& blurbs();

std::optional<Status> status(std::string_view output);
std::optional<PairEvent> pairEvent(std::string_view line);
std::optional<StepAnswer> stepOK(std::string_view output);
std::vector<Row> rows(bool installed, const std::optional<Status>& status, bool profileReady);

}  // namespace vorn::MessagesSetup
