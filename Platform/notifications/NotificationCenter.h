#pragma once
// Named notifications within the application: any part posts a name (and optionally the object it
// concerns), and every observer of that name hears it on the main run loop: at once when posted on the
// main loop's thread, otherwise as a job posted to it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn {

class RunLoop;

struct Notification {
    std::string name;
    const void* object = nullptr;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Removes its observer when destroyed or cancelled. Must not outlive its centre.
    class Observation {
    public:
        Observation() = default;
        Observation(NotificationCenter* centre, uint64_t id) : centre_(centre), id_(id) {}
        Observation(Observation&& other) noexcept { *this = std::move(other); }
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { cancel(); }
        void cancel();
        bool active() const { return centre_ != nullptr; }

    private:
        NotificationCenter* centre_ = nullptr;
        uint64_t id_ = 0;
    };

    // Delivers on `loop` (the main run loop when none is given).
    explicit NotificationCenter(RunLoop* loop = nullptr);
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's one centre.
    static NotificationCenter& defaultCenter();

    // `object`: hear only posts about this object; nullptr hears every post of the name.
    [[nodiscard]] Observation observe(const std::string& name, Handler handler, const void* object = nullptr);
    // Any thread.
    void post(const std::string& name, const void* object = nullptr);

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        std::string name;
        const void* object = nullptr;
        std::shared_ptr<Handler> handler;
    };
    void remove(uint64_t id);
    void deliver(const Notification& note);
    RunLoop& loop() const;

    RunLoop* loop_ = nullptr;
    mutable std::mutex mutex_;
    std::map<uint64_t, Entry> entries_;
    uint64_t nextId_ = 1;
};

}  // namespace vorn
