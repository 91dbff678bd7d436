#pragma once

#include <memory>

namespace platform {

// Seconds since the Unix epoch, with sub-second precision.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // True when time only moves when told to (tests).
    virtual bool isVirtual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

// Time that moves only through set(); starts at a fixed, known instant.
class VirtualClock final : public Clock {
public:
    static constexpr double kDefaultStart = 1'700'000'000.0;  // 2023-11-14 22:13:20 GMT

    explicit VirtualClock(double start = kDefaultStart) : now_(start) {}
    double now() const override { return now_; }
    bool isVirtual() const override { return true; }
    void set(double t) { now_ = t; }

private:
    double now_;
};

}  // namespace platform
