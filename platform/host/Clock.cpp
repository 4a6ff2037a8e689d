#include "platform/host/Clock.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/host/HostSettings.h"

namespace vantu::host {

namespace {

std::mutex clockMutex;
std::optional<double> scaleOverride;
// Program time is kept piecewise: it advances at 1/scale of real time from the last change of scale.
bool started = false;
std::chrono::steady_clock::time_point baseReal;
double baseProgramMs = 0;
double baseScale = 1;

std::optional<double> parseScale(const std::string& text) {
    try {
        size_t used = 0;
        double v = std::stod(text, &used);
        if (used == text.size() && v >= Clock::kMinScale && v <= Clock::kMaxScale) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

double Clock::scale() {
    {
        std::lock_guard<std::mutex> guard(clockMutex);
        if (scaleOverride) return *scaleOverride;
    }
    if (const char* env = std::getenv("VANTU_TIME_SCALE"); env != nullptr && *env != 0) {
        if (auto v = parseScale(env)) return *v;
    }
    if (auto setting = HostSettings::current()->get("clock", "time_scale")) {
        if (auto v = parseScale(*setting)) return *v;
    }
    return 1.0;
}

std::chrono::nanoseconds Clock::realDuration(uint32_t milliseconds) {
    // Saturated: a long wait under a large scale stays a long wait instead of overflowing into none at all.
    constexpr double kLongest = 1e18;  // about 31 years, far from the end of the steady clock's range
    double ns = static_cast<double>(milliseconds) * 1e6 * scale();
    if (!(ns < kLongest)) ns = kLongest;
    return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

std::chrono::steady_clock::time_point Clock::deadline(uint32_t milliseconds) {
    return std::chrono::steady_clock::now() + realDuration(milliseconds);
}

void Clock::sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(realDuration(milliseconds));
}

uint64_t Clock::tickCount() {
    double s = scale();
    auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(clockMutex);
    if (!started) {
        started = true;
        baseReal = now;
        // Start well above zero, as a machine that has been up for a while.
        baseProgramMs = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 86400000 + 3600000);
        baseScale = s;
    }
    double realMs = std::chrono::duration<double, std::milli>(now - baseReal).count();
    double programMs = baseProgramMs + realMs / baseScale;
    if (s != baseScale) {
        baseReal = now;
        baseProgramMs = programMs;
        baseScale = s;
    }
    return static_cast<uint64_t>(programMs);
}

std::optional<double> Clock::overrideScale(std::optional<double> value) {
    tickCount();  // fixes the program time reached under the old scale
    std::lock_guard<std::mutex> guard(clockMutex);
    return std::exchange(scaleOverride, value);
}

}  // namespace vantu::host
