#pragma once
// The installer's hidden host dialog: it lives for the whole run, loads the skin, reads the package install
// states, switches the Windows Installer elevation policy on and restores it when it is destroyed; the install flow
// (run) runs between its creation and its destruction.

#include <cstdint>

#include "installer/flow/InstallMessageBox.h"
#include "installer/pages/InstallMode.h"
#include "installer/shared/ComponentNames.h"
#include "installer/shared/PackageUtil.h"
#include "installer/shared/ProgramType.h"
#include "oKALService/DBInfoManager.h"
#include "platform/guard/ExitGuard.h"
#include "platform/ui/afx/Afx.h"

namespace Zorv {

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

    // What is on the machine: kStateNone nothing, else the product package's install state, kStateOtherProduct
    // another product of the family, kOnlyFolderRecorded only the install folder.
    static constexpr int32_t kOnlyFolderRecorded = 5;
    int32_t probeInstallation();
    // Turns the probe into a decision; false when the installation stops (refused or declined).
    bool decideMode(bool& previousFolderKnown, bool& upgrade, CString& previousFolder);
    // The wizard's pages; false on Cancel.
    bool runWizard(bool previousFolderKnown, const CString& previousFolder, ComponentMask& componentMask,
                   CString& targetFolder, bool& disableDiscovery, bool upgrade);
    // The data of a previous installation must suit this product; false stops the installation.
    bool checkPreviousDatabases(const CString& previousFolder);
    // No database of the previous folder holds a table newer than the catalogue's version of it.
    bool previousDatabasesCompatible(const CString& previousFolder);
    // Takes the configuration of an older installation over into the target folder.
    void migrateOldConfiguration(const CString& targetFolder);
    // Remembers the language and starts the installed client. Always true.
    bool postInstall(const CString& targetFolder, ComponentMask componentMask);

    InstallMessageBox& messageBox() { return messageBox_; }
    DBInfoManager& dbInfoManager() { return dbInfoManager_; }

    // The skin INI of an OEM code.
    static const char16_t* skinName(int32_t oemCode);
    // The watcher's action: restores the policy from the state it was handed.
    static void restorePolicyFromGuard(const std::string& data);
    // The fixed English alert of a setup program that finds another one running.
    static void refuseAsSecondInstance();

    int32_t programType = kProgramTypeClient;
    InstallerPolicyState policyState;

private:
    void restorePolicy();
    // An alert with the product name as caption, the error icon and OK.
    static void refuse(int32_t heading, const Y4String& message);

    // Declared before the status box: the status box goes first when the dialog is destroyed, then the catalogue.
    DBInfoManager dbInfoManager_;
    InstallMessageBox messageBox_;
    vantu::guard::ExitGuard policyGuard_;
    bool policyEnabled_ = false;
};

}  // namespace Zorv
