#pragma once

#include <vector>

#include "Y4Foundation/Y4Lock.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

class Y4Thread;

// Keeps the running threads that registered with it (not owned) and announces each registration.
class Y4ThreadManager : public Y4Object {
public:
    explicit Y4ThreadManager(const Y4String& name);
    ~Y4ThreadManager() override;
    Y4ThreadManager(const Y4ThreadManager&) = delete;
    Y4ThreadManager& operator=(const Y4ThreadManager&) = delete;

    static Y4ThreadManager& defaultManager();

    void addThread(Y4Thread* thread);
    void removeThread(Y4Thread* thread);
    std::vector<Y4Thread*> threads() const;

    Y4String toString() const override;

private:
    Y4String name_;
    std::vector<Y4Thread*> threads_;
    mutable Y4Lock lock_;
};

}  // namespace Zorv
