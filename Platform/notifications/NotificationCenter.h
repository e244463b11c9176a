#pragma once
// Named notifications in the manner of NSNotificationCenter: any part posts a name (optionally with
// the object it concerns, and for workspace notifications the application), and every observer of
// that name hears it on a run loop. The application's centre delivers at once when posted on the
// loop's thread, otherwise as a job posted to it; the simulated desk's centres always queue, as the
// system delivers its workspace and distributed notifications later.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vorn {

class RunLoop;
struct NSRunningApplication;

struct Notification {
    Notification(std::string name, const void* object = nullptr,
                 std::shared_ptr<const NSRunningApplication> application = nullptr)
        : name(std::move(name)), object(object), application(std::move(application)) {}

    std::string name;
    const void* object = nullptr;
    // The application of a workspace notification (userInfo[NSWorkspaceApplicationKey]); absent otherwise.
    std::shared_ptr<const NSRunningApplication> application;
};

class NotificationCenter {
    struct Shared;

public:
    using Handler = std::function<void(const Notification&)>;
    enum class Delivery { immediateOnLoopThread, queued };

    // Removes its observer when destroyed or cancelled; harmless once the centre is gone.
    class Observation {
    public:
        Observation() = default;
        Observation(std::weak_ptr<Shared> shared, uint64_t id) : shared_(std::move(shared)), id_(id) {}
        Observation(Observation&& other) noexcept { *this = std::move(other); }
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { cancel(); }
        void cancel();
        bool active() const { return id_ != 0; }

    private:
        std::weak_ptr<Shared> shared_;
        uint64_t id_ = 0;
    };

    // Delivers on `loop` (the main run loop when none is given).
    explicit NotificationCenter(RunLoop* loop = nullptr, Delivery delivery = Delivery::immediateOnLoopThread);
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's one centre.
    static NotificationCenter& defaultCenter();

    // `object`: hear only posts about this object; nullptr hears every post of the name.
    [[nodiscard]] Observation observe(const std::string& name, Handler handler, const void* object = nullptr);
    // The token form: returns a token for removeObserver; 0 is never a token. Any thread.
    uint64_t addObserver(const std::string& name, Handler handler);
    void removeObserver(uint64_t token);
    // Any thread. Observers hear a post in the order they were added; one removed by an earlier
    // observer of the same post is not called.
    void post(const std::string& name, const void* object = nullptr);
    void post(Notification note);

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        std::string name;
        const void* object = nullptr;
        std::shared_ptr<Handler> handler;
    };
    struct Shared {
        std::mutex mutex;
        std::map<uint64_t, Entry> entries;
        uint64_t nextId = 1;
        uint64_t add(Entry entry);
        void remove(uint64_t id);
        void deliver(const Notification& note);
    };
    RunLoop& loop() const;

    RunLoop* loop_ = nullptr;
    Delivery delivery_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vorn
