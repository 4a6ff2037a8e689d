#pragma once

#include "platform/ui/afx/Afx.h"

namespace Zorv {

// The last dialog of a removal: says that the product was removed, or that its removal failed.
class UninstallationCompleteDlg : public CDialog {
public:
    enum { IDD = 132 };
    static constexpr int kTitle = 1002;
    static constexpr int kResult = 1003;
    static constexpr int kHint = 1009;
    static constexpr int kBack = 1001;
    static constexpr int kIcon = 130;

    explicit UninstallationCompleteDlg(bool removalFailed = false, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    bool removalFailed_;
    CStatic title_;
    CStatic hint_;
    CFont titleFont_;
};

}  // namespace Zorv
