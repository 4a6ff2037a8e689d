#pragma once
// The last wizard page: the product is installed; only Close is enabled.

#include "installer/pages/BaseInstallDlg.h"

namespace Zorv {

class InstallationCompleteDlg : public BaseInstallDlg {
public:
    InstallationCompleteDlg();

    BOOL OnInitDialog() override;
    void destroyControls() override;

private:
    CStatic closing_;
};

}  // namespace Zorv
