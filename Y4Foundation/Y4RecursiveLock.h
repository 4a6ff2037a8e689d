#pragma once

#include <atomic>
#include <boost/thread/mutex.hpp>
#include <cstdint>

#include "Y4Foundation/Y4Lock.h"

namespace Zorv {

// A light lock that its owner thread may take again; released to others at the matching last unlock.
class Y4RecursiveLock : public Y4AutoLockable {
public:
    Y4RecursiveLock() = default;
    Y4RecursiveLock(const Y4RecursiveLock&) = delete;
    Y4RecursiveLock& operator=(const Y4RecursiveLock&) = delete;
    ~Y4RecursiveLock() override;

    void lock() override;
    void unlock() override;

private:
    int _count = 0;                   // touched by the owner only
    std::atomic<uint64_t> _owner{0};  // 0: not held
    boost::mutex _mutex;
};

}  // namespace Zorv
