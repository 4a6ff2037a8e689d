#pragma once

#include "Y4Foundation/Y4Thread.h"
#include "installer/worker/InstallWorker.h"

namespace Zorv {

// The install worker on a thread of its own. The run ends with onInstallFinished to the listener.
class InstallWorkerThread : public Y4Thread, public InstallWorker {
public:
    InstallWorkerThread(const char16_t* previousFolder, const char16_t* targetFolder, int32_t programType,
                        ComponentMask mask, const char16_t* stagingFolder, const ProductIdentity& identity);
    // The owner stops and joins the thread first.
    ~InstallWorkerThread() override;

protected:
    void threadMain() override;
    void threadStopRequested() override;
};

}  // namespace Zorv
