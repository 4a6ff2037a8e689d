#pragma once
// The progress page: runs the install worker, follows its steps with a status line and a progress bar, shows an
// alert for every failure and ends with OK when the install is complete, Cancel otherwise.

#include <atomic>
#include <cstdint>
#include <string>

#include "Y4Foundation/Y4RecursiveLock.h"
#include "Y4Foundation/Y4String.h"
#include "installer/pages/BaseInstallDlg.h"
#include "installer/shared/ComponentNames.h"
#include "installer/worker/InstallWorkerListener.h"
#include "installer/worker/InstallWorkerThread.h"

namespace Zorv {

class InstallServiceDlg : public BaseInstallDlg, public InstallWorkerListener {
public:
    enum { IDD = 136 };
    static constexpr int kStatus = 1032;
    static constexpr int kProgress = 1013;

    InstallServiceDlg(const char16_t* previousFolder, const char16_t* targetFolder, int32_t programType,
                      ComponentMask mask, const char16_t* stagingFolder, CWnd* parent = nullptr);
    // Stops the worker and waits for it: the worker must never outlive the page it reports to. A derived page
    // that runs a worker of its own joins it in its own destructor.
    ~InstallServiceDlg() override;

    static int32_t stepsTotalOf(ComponentMask mask);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void onNext() override;
    void onCancel() override;
    void onBack() override {}
    void OnDestroy() override;

    void onCopyingPreviousData() override;
    void onUnpackingPackages() override;
    void onInstallingPrerequisites() override;
    void onInitializingProgram() override;
    bool onInstallFailed(int step) override;
    void onStoppingPreviousPrograms() override;
    void onInstallingPackage(const char16_t* packageName) override;
    void onProgressReset(int start, int extent) override;
    void onProgressStep(int ticks) override;
    void onInstallingServices() override;
    void onInstallError(int kind, const char16_t* text, int code) override;
    void onInstallFinished(bool succeeded) override;

    // A package asked for a restart to complete the installation; read once the page has ended.
    bool restartRequired() const { return worker_.restartRequired(); }
    int32_t stepsDone() const { return stepsDone_.load(); }
    int32_t stepsTotal() const { return stepsTotal_; }
    // The bar's position as last set.
    int32_t position() const { return position_.load(); }

protected:
    // The worker's thread: started by the initialisation, asked to stop by Cancel, joined before the page ends.
    virtual void startWorker();
    virtual void stopWorker();
    virtual void joinWorker();
    // The worker's run ended on the stop request.
    virtual bool workerStopped() const;

private:
    void step(const std::u16string& status);
    void moveBar(int32_t position);
    void alert(const Y4String& heading, const Y4String& message);
    void end();

    // The page title, the caption of every alert.
    Y4String caption_;
    std::u16string previousFolder_;
    std::u16string targetFolder_;
    InstallWorkerThread worker_;
    HWND status_ = nullptr;
    HWND progress_ = nullptr;
    std::atomic<int32_t> stepsDone_{0};
    int32_t stepsTotal_;
    std::atomic<int32_t> position_{0};
    // The Windows Installer progress of the current package step.
    Y4RecursiveLock progressLock_;
    int32_t phaseStart_ = 0;
    int32_t phaseExtent_ = 0;
    int64_t ticks_ = 0;
    std::atomic<bool> finished_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> stopAsked_{false};
};

}  // namespace Zorv
