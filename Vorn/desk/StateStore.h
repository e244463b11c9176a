#pragma once
// The desk state file's writer: every save replaces the state to write and (re)starts a short
// debounce, so a burst of saves costs one encode and one write of the last state; a change never
// waits longer than kLongestWait, so a steady stream of changes (a drag, a busy agent) still reaches
// the disk every few seconds; quitting writes at once. A state that cannot be encoded (a number that
// is not finite) is refused and the file on disk stays as it was; the first failure after a success
// is logged.
#include <memory>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"
#include "VornCore/Result.h"
#include "VornCore/desk/PersistedState.h"

namespace vorn {

class StateStore {
public:
    // The longest a saved change waits for its write while further saves keep coming.
    static constexpr double kLongestWait = 2.0;

    explicit StateStore(RunLoop& loop = RunLoop::main(), std::string path = url());
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // ~/Library/Application Support/Vorn/state.json of the home as it is now; the folder is created.
    static std::string url();

    void save(PersistedState state, double debounce);
    // Writes the latest state now (nothing when there is none).
    Result<void, std::string> writeNow();
    void cancelPending();
    bool hasPending() const { return pending_ != 0; }
    size_t writes() const { return writes_; }

    // The saved state, or nothing when the file is missing or does not read as a whole.
    static std::optional<PersistedState> read(const std::string& path = url());
    // The same at launch, where a file that is there but does not read is moved aside (".bad",
    // ".bad.1", …) with the reason logged, so that the first save cannot overwrite it.
    static std::optional<PersistedState> readSettingAside(const std::string& path);
    const std::string& path() const { return path_; }

private:
    RunLoop& loop_;
    std::string path_;
    uint64_t pending_ = 0;
    std::optional<PersistedState> latest_;
    // When the oldest save not yet written came (the loop's clock); none when all are written.
    std::optional<double> unwrittenSince_;
    size_t writes_ = 0;
    bool failing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
