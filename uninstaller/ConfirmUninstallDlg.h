#pragma once

#include "platform/ui/afx/Afx.h"

namespace Zorv {

// The question that starts every removal: OK goes on, Cancel (the default), Escape or the close box stop it.
class ConfirmUninstallDlg : public CDialog {
public:
    enum { IDD = 131 };
    static constexpr int kQuestion = 1000;
    static constexpr int kIcon = 1007;

    explicit ConfirmUninstallDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

private:
    CFont boldFont_;
};

}  // namespace Zorv
