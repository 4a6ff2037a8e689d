#pragma once
// The uninstaller's hidden host dialog: it takes the language of the OEM code and runs the removal's dialogs in
// turn (runUninstallFlow) between its creation and its destruction.

#include <cstdint>

#include "platform/ui/afx/Afx.h"

namespace Zorv {

class CUninstallDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr int kIcon = 130;
    // Checks for the responder's end after its removal command.
    static constexpr int kResponderChecks = 10;
    static constexpr DWORD kResponderInterval = 1000;

    explicit CUninstallDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;

    void runUninstallFlow();

    // The skin INI of an OEM code.
    static const char16_t* skinName(int32_t oemCode);
    // Runs the responder's removal command of the install folder, then waits up to ten checks for any
    // "mDNSResponder.exe" to end.
    static void removeResponder();

private:
    HICON icon_ = nullptr;
};

}  // namespace Zorv
