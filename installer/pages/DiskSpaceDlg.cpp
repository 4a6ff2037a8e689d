/*
 * Implements a dialog listing each logical drive with its total size, free space, the space this
 * installation needs and the space left afterwards. OnInitDialog builds the columns, calls
 * enumerateDrives and fills one row per drive. Only the drive that matches targetDrive gets a
 * nonzero requirement. The requirement comes from the program type or from the required and
 * installed component masks. The formatting helpers pick KB, MB or GB from fixed thresholds.
 */
#include "installer/pages/DiskSpaceDlg.h"

#include "Y4Foundation/Y4Format.h"
#include "installer/pages/BaseInstallDlg.h"
#include "installer/shared/Translator.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/win/FileApi.h"

namespace Zorv {

namespace {

constexpr uint64_t kMiB = 0x100000;
constexpr uint64_t kGiB = 0x40000000;
constexpr double kGiBf = 1073741824.0;

}  // namespace

// Compares ASCII letters without regard to case and needs equal lengths, so "c:" matches "C:" but
// "C:\" does not.
bool DiskSpaceDlg::sameDrive(const CString& a, const CString& b) {
    if (a.GetLength() != b.GetLength()) return false;
    for (int i = 0; i < a.GetLength(); ++i) {
        WCHAR x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<WCHAR>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<WCHAR>(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

DiskSpaceDlg::DiskSpaceDlg(int32_t programType, ComponentMask required, ComponentMask installed, CWnd* parent)
    : CDialog(IDD, parent), programType_(programType), required_(required), installed_(installed) {}

uint64_t DiskSpaceDlg::requiredSpace(ComponentMask required, ComponentMask installed) {
    // A mask equal to one of these three products costs a fixed amount (10 GiB, 5 GiB or 512 MiB),
    // or nothing when the same product is already installed.
    if (required == kVantu) return installed == kVantu ? 0 : 0x280000000ULL;
    if (required == kBrevinService) return installed == kBrevinService ? 0 : 0x140000000ULL;
    if (required == kOBRI) return installed == kOBRI ? 0 : 0x20000000ULL;
    static constexpr ComponentMask kFiveGiB[] = {0x2,   0x4,   0x10,  0x20,   0x40,   0x80,
                                                 0x100, 0x200, 0x400, 0x1000, 0x2000, 0x4000};
    uint64_t bytes = 0;
    for (ComponentMask bit : kFiveGiB)
        if ((required & bit) && !(installed & bit)) bytes += 0x140000000ULL;
    // The client and agent each add 350 MiB even when they are already installed.
    if (required & kVantuClient) bytes += 0x15E00000ULL;
    if (required & kDorvikAgent) bytes += 0x15E00000ULL;
    return bytes;
}

CString DiskSpaceDlg::formatRequired(uint64_t bytes) {
    CString text;
    // Exactly 1 GiB still shows as "1024MB"; 5 GiB shows as "5.0GB".
    if (bytes <= kGiB)
        text.Format(u"%I64dMB", static_cast<int64_t>(bytes / kMiB));
    else
        text.Format(u"%.1fGB", static_cast<double>(bytes) / kGiBf);
    return text;
}

CString DiskSpaceDlg::formatSize(int64_t bytes) {
    CString text;
    // Sizes up to 1 MiB are shown in KB, up to 1 GiB in MB, and larger ones in GB with one
    // decimal.
    if (bytes > static_cast<int64_t>(kGiB))
        text.Format(u"%.1fGB", static_cast<double>(bytes) / kGiBf);
    else if (bytes <= static_cast<int64_t>(kMiB))
        text.Format(u"%I64dKB", bytes / 1024);
    else
        text.Format(u"%I64dMB", bytes / static_cast<int64_t>(kMiB));
    return text;
}

void DiskSpaceDlg::formatFree(int64_t freeBytes, int64_t needed, CString& available, CString& after) {
    // The unit is chosen from the free space alone and also applies to what remains. Free 2 GiB
    // with 5 GiB needed gives "2.0GB" and "-3.0GB".
    int64_t remaining = freeBytes - needed;
    if (freeBytes > static_cast<int64_t>(kGiB)) {
        available.Format(u"%.1fGB", static_cast<double>(freeBytes) / kGiBf);
        after.Format(u"%.1fGB", static_cast<double>(remaining) / kGiBf);
    } else if (freeBytes <= static_cast<int64_t>(kMiB)) {
        available.Format(u"%I64dKB", freeBytes / 1024);
        after.Format(u"%I64dKB", remaining / 1024);
    } else {
        available.Format(u"%I64dMB", freeBytes / static_cast<int64_t>(kMiB));
        after.Format(u"%I64dMB", remaining / static_cast<int64_t>(kMiB));
    }
}

void DiskSpaceDlg::enumerateDrives() {
    driveNames.clear();
    disks.clear();
    DWORD mask = GetLogicalDrives();
    for (int n = 0; n < 26; ++n) {
        // Bit n of the mask stands for drive letter A+n, and each name has the form "X:".
        if (!(mask & (1u << n))) continue;
        CString name(u"?:");
        name.SetAt(0, static_cast<WCHAR>(u'A' + n));
        driveNames.push_back(name);
    }
    driveCount = static_cast<int32_t>(driveNames.size());
    for (const CString& name : driveNames) {
        _tagDiskInfo info;
        info.driveName = name;
        info.driveType = GetDriveTypeW(name);
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (GetDiskFreeSpaceExW(name, &available, &total, &totalFree)) {
            info.totalBytes = static_cast<int64_t>(total.QuadPart);
            // Uses the disk's total free bytes, not the amount available to the caller.
            info.freeBytes = static_cast<int64_t>(totalFree.QuadPart);
            // The unsigned counts are converted to signed, so a value past the signed range
            // becomes negative and is clamped to 0.
            if (info.totalBytes < 0) info.totalBytes = 0;
            if (info.freeBytes < 0) info.freeBytes = 0;
        }
        disks.push_back(info);
    }
}

void DiskSpaceDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, list_);
}

BOOL DiskSpaceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = static_cast<HICON>(
        LoadImageW(vantu::ui::programInstance(), MAKEINTRESOURCEW(130), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    SetIcon(icon, FALSE);

    images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
    CBitmap drives;
    if (drives.LoadBitmap(u"IDB_DRIVE")) images_.Add(&drives, RGB(255, 0, 255));
    list_.SetImageList(&images_, LVSIL_SMALL);

    CString title = BaseInstallDlg::productTitle();
    CString text;
    text.Format(runtimeFormat(translated(2985)), static_cast<LPCWSTR>(title));
    SetWindowText(text);
    text.Format(runtimeFormat(translated(2986)), static_cast<LPCWSTR>(title));
    SetDlgItemText(kDescription, text);
    SetDlgItemText(IDOK, translated(65));

    list_.InsertColumn(0, translated(1693), LVCFMT_RIGHT, 80);
    list_.InsertColumn(1, translated(2988), LVCFMT_RIGHT, 90);
    list_.InsertColumn(2, translated(2989), LVCFMT_RIGHT, 90);
    list_.InsertColumn(3, translated(2987), LVCFMT_RIGHT, 90);
    list_.InsertColumn(4, translated(2984), LVCFMT_RIGHT, 90);

    enumerateDrives();
    for (size_t i = 0; i < disks.size(); ++i) {
        const _tagDiskInfo& disk = disks[i];
        // Image 0 is used for fixed drives, 2 for network drives and 1 for all others.
        int image = disk.driveType == DRIVE_FIXED ? 0 : disk.driveType == DRIVE_REMOTE ? 2 : 1;
        int row = list_.InsertItem(static_cast<int>(i), disk.driveName, image);
        int64_t needed = 0;
        CString requiredText(u"0KB");
        if (sameDrive(disk.driveName, targetDrive)) {
            // These program types bypass the component masks and always need 260 MiB (0x10400000).
            if (programType_ & 0x1001) {
                requiredText = u"260MB";
                needed = 0x10400000;
            } else {
                uint64_t bytes = requiredSpace(required_, installed_);
                needed = static_cast<int64_t>(bytes);
                requiredText = formatRequired(bytes);
            }
        }
        CString available, after;
        formatFree(disk.freeBytes, needed, available, after);
        list_.SetItemText(row, 1, formatSize(disk.totalBytes));
        list_.SetItemText(row, 2, available);
        list_.SetItemText(row, 3, requiredText);
        list_.SetItemText(row, 4, after);
    }
    // Returns TRUE so that the default focus applies.
    return TRUE;
}

}  // namespace Zorv
