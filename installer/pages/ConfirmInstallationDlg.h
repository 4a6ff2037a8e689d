#pragma once
// The wizard page before the installation starts; for some server products it offers to disable the WS-Discovery
// services.

#include <cstdint>

#include "installer/pages/BaseInstallDlg.h"

namespace Zorv {

class ConfirmInstallationDlg : public BaseInstallDlg {
public:
    static constexpr int kSentence = 2058;
    static constexpr int kDiscoveryCheck = 2059;
    static constexpr int kNote = 2060;

    explicit ConfirmInstallationDlg(int32_t programType);

    BOOL OnInitDialog() override;
    void onNext() override;
    void destroyControls() override;

    bool disableDiscovery() const { return disableDiscovery_; }

private:
    int32_t programType_;
    CStatic sentence_;
    CButton discoveryCheck_;
    CStatic note_;
    bool disableDiscovery_ = false;
};

}  // namespace Zorv
