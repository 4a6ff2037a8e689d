#pragma once

// Waiting for what another thread or process does: polls a condition until it holds or a real-time limit passes.
//
//   ASSERT_TRUE(vantu::test::waitUntil([&] { return done.load(); }, std::chrono::seconds(10)));

#include <chrono>
#include <thread>

namespace vantu::test {

// True as soon as done() holds; false when it still does not once `timeout` has passed.
template <class Predicate>
bool waitUntil(Predicate&& done, std::chrono::steady_clock::duration timeout,
               std::chrono::steady_clock::duration poll = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace vantu::test
