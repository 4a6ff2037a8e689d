#pragma once
// The wizard page that chooses the target folder: typed, browsed for, or locked to the previous installation's, and
// accepted only when its drive has room for the installation.

#include <cstdint>

#include "installer/pages/BaseInstallDlg.h"
#include "installer/shared/ComponentNames.h"

namespace Zorv {

class InstallFolderDlg : public BaseInstallDlg {
public:
    enum { IDD = 131 };
    static constexpr int kFolderEdit = 1001;
    static constexpr int kBrowse = 1002;
    static constexpr int kDiskUsage = 1003;
    static constexpr int kHint = 1007;
    static constexpr int kFolderLabel = 1035;
    // The text of the alert for a folder that cannot be used.
    static constexpr int32_t kBadFolderText = 2978;
    // Room below the folder for the longest path the installation builds after the staging folder's own name
    // (package archives unpacked there, installer logs, installed files).
    static constexpr int kNamesBelowStaging = 48;

    InstallFolderDlg(bool folderLocked, const CString& targetFolder, int32_t programType, ComponentMask required,
                     ComponentMask installed, UINT templateId = IDD);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCmdMsg(UINT id, int code) override;
    void onNext() override;

    void onBrowse();
    void onDiskUsage();
    bool hasEnoughSpace();

    // A folder text that may be installed into: no characters Windows refuses in a path, and short enough for every
    // path built below it.
    static bool isUsableFolder(const CString& folder);
    // The folder as a full path without trailing backslashes (a drive root keeps its own).
    static CString normalizedFolder(const CString& folder);

    const CString& folder() const { return folder_; }

private:
    CString trimmedEditText() const;

    CEdit folderEdit_;
    CString initialFolder_;
    CString folder_;
    bool folderLocked_;
    int32_t programType_;
    ComponentMask required_;
    ComponentMask installed_;
};

// Runs the folder page; the target folder becomes the folder chosen there. 0 Cancel, 1 Back, 2 Next.
int16_t runFolderPage(bool folderLocked, const CString& previousFolder, CString& targetFolder, int32_t programType,
                      ComponentMask required);

}  // namespace Zorv
