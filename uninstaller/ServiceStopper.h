#pragma once

#include "Y4Foundation/Y4Thread.h"
#include "uninstaller/ServiceStopperListener.h"

namespace Zorv {

// The uninstaller's first worker: asks the client programs to stop, then waits for the client and two server
// processes to end, ending each that outlasts its wait.
class ServiceStopper : public Y4Thread {
public:
    // Each wait: up to this many intervals before the program is ended.
    static constexpr DWORD kWaitInterval = 500;
    static constexpr DWORD kWaitCount = 1200;

    ServiceStopper();
    // Set before the thread starts.
    void setListener(ServiceStopperListener* listener) { listener_ = listener; }

protected:
    void threadMain() override;
    void threadDidTerminate() override;

private:
    ServiceStopperListener* listener_ = nullptr;
};

}  // namespace Zorv
