#pragma once

#include <atomic>

#include "platform/ui/afx/Afx.h"
#include "uninstaller/ServiceStopper.h"

namespace Zorv {

// The small box shown while the client programs are stopped: it runs the service stopper and closes itself about
// a second after the stopper has reported its end. It refuses to close before, since the thread is its member.
class StopServiceDlg : public CDialog, public ServiceStopperListener {
public:
    enum { IDD = 135 };
    static constexpr int kText = 129;
    static constexpr int kIcon = 130;
    static constexpr UINT kStoppingFinished = WM_USER + 71;
    static constexpr DWORD kCloseDelay = 1000;

    explicit StopServiceDlg(CWnd* parent = nullptr);
    ~StopServiceDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // On the stopper's thread.
    void stoppingFinished() override;

private:
    HICON icon_ = nullptr;
    ServiceStopper stopper_;
    std::atomic<bool> finished_{false};
};

}  // namespace Zorv
