#pragma once
// Every drive of the machine with its size, free space, the space the installation needs and what would remain.

#include <cstdint>
#include <vector>

#include "installer/shared/ComponentNames.h"
#include "platform/ui/afx/Afx.h"

namespace Zorv {

struct _tagDiskInfo {
    CString driveName;  // "C:"
    uint32_t driveType = 0;
    int64_t totalBytes = 0;
    int64_t freeBytes = 0;
};

class DiskSpaceDlg : public CDialog {
public:
    enum { IDD = 133 };
    static constexpr int kList = 1005;
    static constexpr int kDescription = 1006;

    DiskSpaceDlg(int32_t programType, ComponentMask required, ComponentMask installed, CWnd* parent = nullptr);

    // Bytes an installation of `required` needs when `installed` is already there.
    static uint64_t requiredSpace(ComponentMask required, ComponentMask installed);
    // "512MB" for at most 1 GiB, else "%.1fGB".
    static CString formatRequired(uint64_t bytes);
    // A size in the unit its amount chooses: KB up to 1 MiB, MB up to 1 GiB, GB above.
    static CString formatSize(int64_t bytes);
    // The Available and After Installation texts, both in the unit the free bytes choose.
    static void formatFree(int64_t freeBytes, int64_t needed, CString& available, CString& after);

    // Drive names are equal regardless of the letter's case.
    static bool sameDrive(const CString& a, const CString& b);

    void enumerateDrives();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString targetDrive;
    std::vector<CString> driveNames;
    std::vector<_tagDiskInfo> disks;
    int32_t driveCount = 0;

private:
    CListCtrl list_;
    CImageList images_;
    int32_t programType_;
    ComponentMask required_;
    ComponentMask installed_;
};

}  // namespace Zorv
