#pragma once

// Timing for the benchmarks that run a subject and its anchor in turn in every iteration.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace vantu::bench {

struct Span {
    double wall = 0, cpu = 0;
};

// CPU seconds of the calling thread: a loaded machine's preemption does not inflate them.
inline double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of this process.
inline double processSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of this process and of the children it reaped.
inline double processAndChildrenSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        ::getrusage(who, &u);
        for (const timeval& t : {u.ru_utime, u.ru_stime}) total += double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    }
    return total;
}

// The wall time of run and the CPU time that cpu() counts meanwhile.
template <class Cpu, class Run>
Span timed(Cpu cpu, Run run) {
    const double c = cpu();
    const auto w = std::chrono::steady_clock::now();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - w).count(), cpu() - c};
}

// Runs a and b, a first when aFirst is set; the order alternates from call to call.
template <class A, class B>
void inTurn(bool& aFirst, A a, B b) {
    if (aFirst) {
        a();
        b();
    } else {
        b();
        a();
    }
    aFirst = !aFirst;
}

// The median of some values with their smallest and largest as counters name, name_min and name_max.
inline void reportMedian(benchmark::State& state, const std::string& name, std::vector<double> values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    state.counters[name] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    state.counters[name + "_min"] = values.front();
    state.counters[name + "_max"] = values.back();
}

}  // namespace vantu::bench
