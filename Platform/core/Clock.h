#pragma once
// The time source behind the run loop. Everything that waits or stamps goes through a Clock so that
// tests can drive time by hand instead of sleeping.
#include <atomic>
#include <chrono>
#include <memory>

namespace vorn {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary origin; never goes back.
    virtual double now() const = 0;
    // Wall-clock time, for stamps shown to people and written to files.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    virtual bool isManual() const { return false; }
};

class RealClock final : public Clock {
public:
    double now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
};

// A clock that only moves when told to. Wall time moves with it from a fixed starting point.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0,
                         std::chrono::system_clock::time_point wallStart =
                             std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
    double now() const override { return now_.load(); }
    std::chrono::system_clock::time_point wallNow() const override;
    bool isManual() const override { return true; }

    void set(double t);
    void advance(double seconds) { set(now_.load() + seconds); }

private:
    std::atomic<double> now_;
    double start_;
    std::chrono::system_clock::time_point wallStart_;
};

std::shared_ptr<Clock> realClock();

}  // namespace vorn
