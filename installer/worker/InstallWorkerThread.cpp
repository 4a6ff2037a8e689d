/*
 * Runs the install worker's installStart on a thread of its own and maps the thread's stop request
 * onto requestStop, so a stop takes effect at the worker's next step boundary.
 */
#include "installer/worker/InstallWorkerThread.h"

namespace Zorv {

InstallWorkerThread::InstallWorkerThread(const char16_t* previousFolder, const char16_t* targetFolder,
                                         int32_t programType, ComponentMask mask, const char16_t* stagingFolder,
                                         const ProductIdentity& identity)
    : Y4Thread(Y4String(u"InstallWorkerThread")),
      InstallWorker(previousFolder, targetFolder, programType, mask, stagingFolder, identity) {}

InstallWorkerThread::~InstallWorkerThread() = default;

void InstallWorkerThread::threadMain() {
    const bool succeeded = installStart();
    // Sent after every run, including stopped and failed ones.
    if (InstallWorkerListener* l = listener()) l->onInstallFinished(succeeded);
}

void InstallWorkerThread::threadStopRequested() { requestStop(); }

}  // namespace Zorv
