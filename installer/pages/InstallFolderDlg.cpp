/*
 * The wizard page that picks the install folder. Initialisation fills the texts and seeds the
 * folder from the folder passed in or from a default under C:, and disables the edit and Browse
 * when the folder is locked. Browse fills the edit from the shell's folder picker, and Disk Usage
 * shows the drive list for the typed drive. Next accepts the trimmed edit text only when
 * isUsableFolder passes and its drive has more free bytes than requiredSpace; it then stores the
 * folder as a normalized full path, and otherwise shows an error alert. runFolderPage runs the
 * page modally and returns its folder and result.
 */
#include "installer/pages/InstallFolderDlg.h"

#include "installer/pages/AlertDlg.h"
#include "installer/pages/DiskSpaceDlg.h"
#include "installer/shared/Translator.h"
#include "installer/worker/ComponentStates.h"
#include "installer/worker/ProductVersion.h"
#include "oKALService/ProductIdentity.h"
#include "platform/win/FileApi.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/ShellLinkApi.h"

namespace Zorv {

namespace {

// Sized like the Windows path limit, so it is both the buffer SHGetPathFromIDListW fills and the
// length bound in isUsableFolder.
constexpr int kMaxPath = 260;

// An error alert captioned with the product name, with the single button text 281; its answer is
// ignored.
void refuse(const Y4String& heading, const Y4String& message) {
    showAlert(ProductIdentity::current().productName(), heading, message, AlertDlg::kError, translated(281), u"", u"",
              0);
}

}  // namespace

InstallFolderDlg::InstallFolderDlg(bool folderLocked, const CString& targetFolder, int32_t programType,
                                   ComponentMask required, ComponentMask installed, UINT templateId)
    : BaseInstallDlg(templateId),
      initialFolder_(targetFolder),
      folderLocked_(folderLocked),
      programType_(programType),
      required_(required),
      installed_(installed) {}

void InstallFolderDlg::DoDataExchange(CDataExchange* dx) {
    BaseInstallDlg::DoDataExchange(dx);
    DDX_Control(dx, kFolderEdit, folderEdit_);
}

BOOL InstallFolderDlg::OnInitDialog() {
    BaseInstallDlg::OnInitDialog();
    heading_.SetWindowText(translated(2998));
    CString text;
    text.Format(runtimeFormat(translated(2992)), static_cast<LPCWSTR>(title_));
    body_.SetWindowText(text);
    text.Format(runtimeFormat(translated(2993)), static_cast<LPCWSTR>(title_));
    SetDlgItemText(kHint, text);

    if (!initialFolder_.IsEmpty()) {
        folder_ = initialFolder_;
    } else {
        const ProductIdentity& identity = ProductIdentity::current();
        if (identity.edition != 0)
            folder_.Format(u"C:\\%s", static_cast<LPCWSTR>(title_));
        else
            folder_.Format(u"C:\\%s %s", identity.productName(), identity.editionName());
    }

    SetDlgItemText(kFolderLabel, translated(2994));
    SetDlgItemText(kBrowse, translated(2995));
    SetDlgItemText(kDiskUsage, translated(2996));
    if (folderLocked_) {
        folderEdit_.EnableWindow(FALSE);
        GetDlgItem(kBrowse)->EnableWindow(FALSE);
    }
    if (ProductIdentity::current().edition == ProductIdentity::kClientEdition)
        GetDlgItem(kDiskUsage)->ShowWindow(SW_HIDE);
    folderEdit_.SetWindowText(folder_);
    GotoDlgCtrl(GetDlgItem(kNextButton));
    // FALSE because focus was already put on Next by GotoDlgCtrl.
    return FALSE;
}

BOOL InstallFolderDlg::OnCmdMsg(UINT id, int code) {
    if (code == BN_CLICKED && id == kBrowse) {
        onBrowse();
        return TRUE;
    }
    if (code == BN_CLICKED && id == kDiskUsage) {
        onDiskUsage();
        return TRUE;
    }
    return BaseInstallDlg::OnCmdMsg(id, code);
}

CString InstallFolderDlg::trimmedEditText() const {
    CString text = folderEdit_.GetWindowText();
    text.Trim();
    return text;
}

void InstallFolderDlg::onBrowse() {
    // The new-style folder dialog needs COM on this thread, and each call is paired with
    // CoUninitialize below.
    CoInitialize(nullptr);
    BROWSEINFOW info{};
    info.hwndOwner = m_hWnd;
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen) {
        WCHAR path[kMaxPath] = {};
        if (SHGetPathFromIDListW(chosen, path)) {
            folder_ = path;
            folderEdit_.SetWindowText(folder_);
        }
        // The item list is freed even when it has no file-system path; a cancelled dialog returns
        // null and leaves the folder unchanged.
        CoTaskMemFree(chosen);
    }
    CoUninitialize();
}

void InstallFolderDlg::onDiskUsage() {
    CString text = trimmedEditText();
    int colon = text.Find(u':');
    if (text.IsEmpty() || colon < 0) return;
    DiskSpaceDlg view(programType_, required_, installed_, this);
    // The drive is everything up to and including the first colon, so "D:\Apps" gives "D:". A text
    // without a colon opens nothing.
    view.targetDrive = text.Left(colon + 1);
    view.DoModal();
}

bool InstallFolderDlg::hasEnoughSpace() {
    CString text = trimmedEditText();
    int colon = text.Find(u':');
    if (text.IsEmpty() || colon < 0) return false;
    CString drive = text.Left(colon + 1);
    // The dialog is never shown here; it only enumerates the drives.
    DiskSpaceDlg drives(programType_, required_, installed_);
    drives.enumerateDrives();
    uint64_t needed = DiskSpaceDlg::requiredSpace(required_, installed_);
    for (const _tagDiskInfo& disk : drives.disks) {
        // Drive names match regardless of case, and the free space must strictly exceed the need.
        // A drive not found counts as no room.
        if (DiskSpaceDlg::sameDrive(disk.driveName, drive)) return static_cast<uint64_t>(disk.freeBytes) > needed;
    }
    return false;
}

bool InstallFolderDlg::isUsableFolder(const CString& folder) {
    for (int i = 0; i < folder.GetLength(); ++i) {
        WCHAR c = folder[i];
        if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'?' || c == u'*') return false;
    }
    // The staging folder, with the backslash before it, is the longest name the installation puts directly below
    // the folder.
    size_t staging = 1 + ProductVersion::of(ProductIdentity::current()).stagingName().size();
    // For example, a 100-character path and a 10-character staging name give 100 + 11 + 48 = 159,
    // which is accepted.
    size_t full = normalizedFolder(folder).GetLength() + staging + kNamesBelowStaging;
    return full < kMaxPath;
}

CString InstallFolderDlg::normalizedFolder(const CString& folder) {
    WCHAR full[1024] = {};
    DWORD length = GetFullPathNameW(folder, 1024, full, nullptr);
    // The original text is kept when GetFullPathNameW fails or would need 1024 characters or more.
    CString result = length > 0 && length < 1024 ? CString(full) : folder;
    // The loop stops at three characters, so "D:\" keeps its backslash while "D:\Apps\\" becomes
    // "D:\Apps".
    while (result.GetLength() > 3 && result[result.GetLength() - 1] == u'\\')
        result = result.Left(result.GetLength() - 1);
    if (result.GetLength() == 2 && result[1] == u':') result += u'\\';
    return result;
}

void InstallFolderDlg::onNext() {
    CString text = trimmedEditText();
    if (!text.IsEmpty() && !isUsableFolder(text)) {
        refuse(translated(kBadFolderText), Y4String(std::u16string(static_cast<LPCWSTR>(text))));
        return;
    }
    // Empty text skips the character check but fails here, because it has no colon, so it ends in
    // the no-room alert.
    if (hasEnoughSpace()) {
        // The check above read the trimmed text; the folder stored is that text as a full path.
        folder_ = normalizedFolder(text);
        BaseInstallDlg::onNext();
        return;
    }
    uint64_t needed = DiskSpaceDlg::requiredSpace(required_, installed_);
    CString message;
    // Up to 1 GiB the need is shown in whole MiB (600 MiB shows 600); above that it is shown in
    // GiB as a double (1.5 GiB shows 1.5).
    if (needed <= 0x40000000ULL)
        message.Format(runtimeFormat(translated(2991)), static_cast<int64_t>(needed / 0x100000));
    else
        message.Format(runtimeFormat(translated(2990)), static_cast<double>(needed) / 1073741824.0);
    refuse(translated(2997), Y4String(std::u16string(static_cast<LPCWSTR>(message))));
}

int16_t runFolderPage(bool folderLocked, const CString& previousFolder, CString& targetFolder, int32_t programType,
                      ComponentMask required) {
    ComponentMask installed = 0;
    queryInstalledServices(installed);
    // The previous installation's folder is used only when no target folder was given.
    if (targetFolder.IsEmpty()) targetFolder = previousFolder;
    InstallFolderDlg page(folderLocked, targetFolder, programType, required, installed);
    page.DoModal();
    // After Back or Cancel this is the folder last set by initialisation or Browse; typed text is
    // stored only when Next accepts it.
    targetFolder = page.folder();
    return page.result();
}

}  // namespace Zorv
