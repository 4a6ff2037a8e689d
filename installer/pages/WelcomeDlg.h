#pragma once
// The first wizard page: greets the user and offers install (or upgrade), repair and remove as radio buttons.

#include <cstdint>
#include <map>
#include <memory>

#include "installer/pages/BaseInstallDlg.h"

namespace Zorv {

class WelcomeDlg : public BaseInstallDlg {
public:
    // Offered operations.
    static constexpr uint32_t kOfferInstall = 0x1;
    static constexpr uint32_t kOfferRepair = 0x2;
    static constexpr uint32_t kOfferRemove = 0x4;
    static constexpr uint32_t kOfferUpgrade = 0x80000000;

    static constexpr int kLabel = 2058;
    static constexpr int kInstallRadio = 2059;
    static constexpr int kRepairRadio = 2060;
    static constexpr int kRemoveRadio = 2061;

    WelcomeDlg(uint32_t offered, int32_t programType);

    // The operations offered for an overall component state and the upgrade flag.
    static uint32_t offeredOperations(int32_t overallState, bool upgrade);

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;
    void destroyControls() override;

    virtual void onInstallRadio();
    virtual void onRepairRadio();
    virtual void onRemoveRadio();

private:
    void chooseMode(int32_t mode, int id);

    uint32_t offered_;
    int32_t programType_;
    CStatic label_;
    CStatic warning_;
    std::map<int32_t, std::unique_ptr<CButton>> radios_;
};

}  // namespace Zorv
