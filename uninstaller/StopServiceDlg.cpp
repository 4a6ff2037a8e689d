/*
 * Runs the service stopper on its own thread once the dialog is set up, and stays open until that
 * thread reports its end. The report is only posted as kStoppingFinished, so the flag and the
 * closing IDOK are handled on the dialog's own thread. OK and Cancel do nothing before then.
 */
#include "uninstaller/StopServiceDlg.h"

#include "installer/shared/Translator.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace Zorv {

namespace {
constexpr int kIconSize = 32;
}

StopServiceDlg::StopServiceDlg(CWnd* parent) : CDialog(IDD, parent) {
    icon_ = LoadIconW(vantu::ui::programInstance(), MAKEINTRESOURCEW(kIcon));
}

StopServiceDlg::~StopServiceDlg() {
    // The thread is a member: it must have left it before the dialog goes.
    stopper_.stop();
    stopper_.waitUntilFinished();
}

BOOL StopServiceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    SetWindowText(translated(384));
    GetDlgItem(kText)->SetWindowText(translated(3097));
    stopper_.setListener(this);
    stopper_.run(false);
    return TRUE;
}

void StopServiceDlg::OnOK() {
    if (finished_) CDialog::OnOK();
}

void StopServiceDlg::OnCancel() {
    if (finished_) CDialog::OnCancel();
}

void StopServiceDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    // Centres the 32-pixel icon in the minimised window: a client 100 wide gives (100 - 32 + 1) /
    // 2 = 34.
    dc.DrawIcon((client.right - client.left - kIconSize + 1) / 2, (client.bottom - client.top - kIconSize + 1) / 2,
                icon_);
}

HCURSOR StopServiceDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(icon_); }

BOOL StopServiceDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == kStoppingFinished) {
        // Set before IDOK is posted, so that OnOK lets this one close the dialog.
        finished_ = true;
        Y4Thread::sleep(kCloseDelay);
        PostMessage(WM_COMMAND, IDOK);
        *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void StopServiceDlg::stoppingFinished() { PostMessage(kStoppingFinished); }

}  // namespace Zorv
