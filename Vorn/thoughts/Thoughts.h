#pragma once
// The application's front of the idea queue: jots ideas into a project's ideas file, hands them to an
// agent tab and delivers them once that agent's turn has ended, starts or brings back a design partner
// for an idea, and marks ideas done, dropped or open again, keeping the sidecar of these records.
// One per window manager, made on first use. Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/base/CommandResult.h"
#include "Vorn/thoughts/ThoughtsHost.h"
#include "VornCore/Result.h"
#include "VornCore/ideas/IdeaSidecar.h"
#include "VornCore/ideas/Ideas.h"

namespace vorn {

class RunLoop;

class Thoughts : public std::enable_shared_from_this<Thoughts> {
public:
    // Loads the sidecar at `sidecarPath`, prunes stale entries and arms delivery.
    static std::shared_ptr<Thoughts> make(std::shared_ptr<ThoughtsHost> host, RunLoop& loop, std::string sidecarPath);
    ~Thoughts();
    Thoughts(const Thoughts&) = delete;
    Thoughts& operator=(const Thoughts&) = delete;

    // ~/Library/Application Support/Vorn/thoughts.json
    static std::string defaultSidecarPath();

    IdeaSidecar sidecar;
    // Bumped after every change made here; the drawer compares it to notice changes.
    int version = 0;
    // Hand-offs whose message is on its way to a tab.
    std::set<std::string> sending;
    uint64_t deliverTimer = 0;

    // Adds an inbox idea ("[actor] text" with an actor); the new id, or the file's error.
    Result<int64_t, std::string> jot(const std::string& text, const std::string& root,
                                     const std::optional<std::string>& by);
    CommandResult refine(int64_t id, const std::string& root);
    CommandResult hand(int64_t id, const std::string& root, const std::string& how, int64_t pid,
                       const std::string& to);
    // Whether the idea was found; withdraws a waiting hand of an idea marked done or dropped.
    Result<bool, std::string> mark(int64_t id, Ideas::Status status, const std::string& root);
    // One delivery pass over the waiting hand-offs, oldest first.
    void deliver();
    // Whether the partner session's socket file exists.
    bool partnerLive(const std::string& sessionID);
    // Today in the local time zone, Gregorian, "yyyy-MM-dd".
    std::string today() const;

    // The `thought` verb (ThoughtCommand.cpp).
    CommandResult cli(const std::vector<std::string>& words);
    nlohmann::json listJSON(const std::string& root, bool all);

    ThoughtsHost& host() { return *host_; }

private:
    Thoughts(std::shared_ptr<ThoughtsHost> host, RunLoop& loop, std::string sidecarPath);
    void prune();
    void armDelivery();
    void save();
    CommandResult start(int64_t id, const std::string& root, const std::string& key);
    void delivered(const std::string& key, int64_t id, const std::string& to, bool sent);
    // `render PATH`: the drawer drawn into a PNG file at an absolute path.
    CommandResult renderDrawer(const std::string& path, const std::string& root);

    std::shared_ptr<ThoughtsHost> host_;
    RunLoop& loop_;
    std::string sidecarPath_;
};

}  // namespace vorn
