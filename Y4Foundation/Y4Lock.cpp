/*
 * Forwards lock and unlock to a boost::mutex that a thread must not lock twice.
 */
#include "Y4Foundation/Y4Lock.h"

namespace Zorv {

Y4Lock::~Y4Lock() = default;

void Y4Lock::lock() { _mutex.lock(); }

void Y4Lock::unlock() { _mutex.unlock(); }

}  // namespace Zorv
