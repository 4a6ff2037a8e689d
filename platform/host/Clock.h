#pragma once

// The one clock behind every Sleep, poll and time-out. The time scale (VANTU_TIME_SCALE in the environment, else
// [clock] time_scale of the host's settings, else 1) multiplies the real length of every wait, so scenario tests
// run the programs' long waits quickly while the programs still count the same number of rounds. The tick count
// advances in program time: a 500 ms Sleep always moves it by about 500. A scale outside kMinScale..kMaxScale
// (or not a number) is ignored; real waits are saturated, never wrapped.

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantu::host {

class Clock {
public:
    static constexpr double kMinScale = 0.0001;
    static constexpr double kMaxScale = 1000;

    static double scale();
    // Waits the given program time (milliseconds).
    static void sleep(uint32_t milliseconds);
    // Program milliseconds since an arbitrary start, monotonic.
    static uint64_t tickCount();
    // The real duration of a program-time wait.
    static std::chrono::nanoseconds realDuration(uint32_t milliseconds);
    // The real point in time at which a program-time wait that starts now ends.
    static std::chrono::steady_clock::time_point deadline(uint32_t milliseconds);

    // Test override of the scale (nothing: back to the environment and the settings); gives the one it replaces.
    static std::optional<double> overrideScale(std::optional<double> scale);
};

// Sets the time scale for a scope (tests); scopes nest.
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale) : previous_(Clock::overrideScale(scale)) {}
    ~ScopedTimeScale() { Clock::overrideScale(previous_); }
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    std::optional<double> previous_;
};

}  // namespace vantu::host
