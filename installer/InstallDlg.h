#pragma once
// The installer's hidden host dialog: it lives for the whole run, loads the skin, reads the package install
// states, switches the Windows Installer elevation policy on and restores it when it is destroyed; the install flow
// (run) runs between its creation and its destruction.

#include <cstdint>

#include "installer/PackageUtil.h"
#include "platform/guard/ExitGuard.h"
#include "platform/ui/Afx.h"

namespace Zorv {

// The install mode chosen on the welcome page: 0 install or upgrade, 1 repair, 2 remove, 4 not yet chosen.
extern int32_t InstallMode;

class InstallDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr const char* kPolicyGuard = "restore-elevation-policy";

    explicit InstallDlg(CWnd* parent = nullptr);
    ~InstallDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDestroy() override;
    // The install flow.
    void run();

    // The skin INI of an OEM code.
    static const char16_t* skinName(int32_t oemCode);
    // The watcher's action: restores the policy from the state it was handed.
    static void restorePolicyFromGuard(const std::string& data);

    int32_t programType = 4096;
    InstallerPolicyState policyState;

private:
    void restorePolicy();
    vantu::guard::ExitGuard policyGuard_;
    bool policyEnabled_ = false;
};

}  // namespace Zorv
