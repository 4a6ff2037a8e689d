#pragma once

// A process of the Linux machine started outside any host (`sleep 30`, without a host mark in its environment), for
// tests that check that a host never sees or signals it. It is killed and reaped with the object.

#include <sys/types.h>

#include <cstdint>

namespace vantu::test {

class OutsideProcess {
public:
    OutsideProcess();
    ~OutsideProcess();
    OutsideProcess(const OutsideProcess&) = delete;
    OutsideProcess& operator=(const OutsideProcess&) = delete;

    // Whether it runs and its start time could be read.
    bool started() const { return startTime_ != 0; }
    pid_t pid() const { return pid_; }
    uint64_t startTime() const { return startTime_; }

private:
    pid_t pid_ = 0;
    uint64_t startTime_ = 0;
};

}  // namespace vantu::test
