#pragma once
// The last wizard page: the product is installed; only Close is enabled.

#include "installer/pages/BaseInstallDlg.h"

namespace Zorv {

class InstallationCompleteDlg : public BaseInstallDlg {
public:
    // restartRequired: a package asked for a restart, which the page says below its closing sentence.
    explicit InstallationCompleteDlg(bool restartRequired = false);

    // The system's own message for an operation that takes effect after a restart (ERROR_SUCCESS_REBOOT_REQUIRED).
    static constexpr const char16_t* kRestartText =
        u"The requested operation is successful. Changes will not be effective until the system is rebooted.";

    BOOL OnInitDialog() override;
    void destroyControls() override;

private:
    bool restartRequired_;
    CStatic closing_;
    CStatic restart_;
};

}  // namespace Zorv
