/*
 * The first wizard page. offeredOperations turns the installation state into a set of offered
 * operations, and initialisation builds one radio button per offered mode and checks the one
 * matching the global InstallMode. Clicking a radio writes its mode back to InstallMode for the
 * later pages.
 */
#include "installer/pages/WelcomeDlg.h"

#include "Y4Foundation/Y4Format.h"
#include "installer/pages/InstallMode.h"
#include "installer/shared/ProgramType.h"
#include "installer/shared/Translator.h"

namespace Zorv {

namespace {
constexpr DWORD kRadioStyle = 0x50000009;
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE;
}  // namespace

WelcomeDlg::WelcomeDlg(uint32_t offered, int32_t programType)
    : BaseInstallDlg(kPageTemplate), offered_(offered), programType_(programType) {}

uint32_t WelcomeDlg::offeredOperations(int32_t overallState, bool upgrade) {
    switch (overallState) {
        case 1:
            // State 1 offers Install with Upgrade, or Install, Repair and Remove. State 2 offers
            // Upgrade alone, or Repair and Remove. Any other state offers only Install.
            return upgrade ? kOfferInstall | kOfferUpgrade : kOfferInstall | kOfferRepair | kOfferRemove;
        case 2:
            return upgrade ? kOfferUpgrade : kOfferRepair | kOfferRemove;
        default:
            return kOfferInstall;
    }
}

BOOL WelcomeDlg::OnInitDialog() {
    BaseInstallDlg::OnInitDialog();

    RECT labelRect{20, 120, 400, 135};
    label_.Create(u"STATIC", translated(3072), kStaticStyle, labelRect, this, kLabel);
    label_.SetFont(bodyFont_);

    struct Choice {
        int32_t mode;
        int id;
        CString caption;
    };
    std::vector<Choice> choices;
    // Install and Upgrade share one radio in install mode, captioned "3081/3084" when both are
    // offered.
    if (offered_ & (kOfferInstall | kOfferUpgrade)) {
        CString caption;
        if ((offered_ & kOfferInstall) && (offered_ & kOfferUpgrade))
            caption.Format(u"%s/%s", translated(3081), translated(3084));
        else
            caption = (offered_ & kOfferInstall) ? translated(3081) : translated(3084);
        choices.push_back({kInstallModeInstall, kInstallRadio, caption});
    }
    if (offered_ & kOfferRepair) choices.push_back({kInstallModeRepair, kRepairRadio, translated(3083)});
    if (offered_ & kOfferRemove) choices.push_back({kInstallModeRemove, kRemoveRadio, translated(3082)});

    // The radios are stacked 20 units apart, starting at 140.
    int top = 140;
    for (const Choice& choice : choices) {
        auto radio = std::make_unique<CButton>();
        RECT rect{20, top, 220, top + 15};
        radio->CreateEx(0, u"BUTTON", choice.caption, kRadioStyle, rect, this, static_cast<UINT>(choice.id));
        radio->SetFont(bodyFont_);
        radios_[choice.mode] = std::move(radio);
        top += 20;
    }

    // A mode left from an earlier visit is kept if it is still offered; otherwise the first entry
    // of radios_ becomes the mode.
    if (!radios_.empty() && radios_.find(InstallMode) == radios_.end()) InstallMode = radios_.begin()->first;
    if (auto chosen = radios_.find(InstallMode); chosen != radios_.end()) chosen->second->SetCheck(BST_CHECKED);

    // With one choice there is nothing to pick, so the checked radio and its label are hidden.
    if (radios_.size() == 1) {
        radios_.begin()->second->ShowWindow(SW_HIDE);
        label_.ShowWindow(SW_HIDE);
    }

    CString product = title_;
    if (programType_ == kProgramTypeBrevinService) product = product + u" " + translated(2516);
    CString text;
    text.Format(runtimeFormat(translated(3075)), static_cast<LPCWSTR>(product));
    heading_.SetWindowText(text);
    text.Format(runtimeFormat(translated(3074)), static_cast<LPCWSTR>(product));
    body_.SetWindowText(text);
    RECT warningRect{8, 249, 496, 304};
    warning_.Create(u"STATIC", translated(3073), kStaticStyle, warningRect, this, 0xFFFF);
    warning_.SetFont(bodyFont_);

    GetDlgItem(kBackButton)->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(kNextButton));
    // FALSE because focus was set on Next explicitly.
    return FALSE;
}

BOOL WelcomeDlg::OnCmdMsg(UINT id, int code) {
    if (code == BN_CLICKED) {
        switch (id) {
            case kInstallRadio:
                onInstallRadio();
                return TRUE;
            case kRepairRadio:
                onRepairRadio();
                return TRUE;
            case kRemoveRadio:
                onRemoveRadio();
                return TRUE;
            default:
                break;
        }
    }
    return BaseInstallDlg::OnCmdMsg(id, code);
}

void WelcomeDlg::chooseMode(int32_t mode, int id) {
    auto radio = radios_.find(mode);
    // InstallMode changes only when that mode's radio exists and is now checked.
    if (radio != radios_.end() && radio->second->m_hWnd && ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
        InstallMode = mode;
}

void WelcomeDlg::onInstallRadio() { chooseMode(kInstallModeInstall, kInstallRadio); }
void WelcomeDlg::onRepairRadio() { chooseMode(kInstallModeRepair, kRepairRadio); }
void WelcomeDlg::onRemoveRadio() { chooseMode(kInstallModeRemove, kRemoveRadio); }

void WelcomeDlg::destroyControls() {
    if (label_.m_hWnd) label_.DestroyWindow();
    for (auto& entry : radios_)
        if (entry.second->m_hWnd) entry.second->DestroyWindow();
    // Clearing the map lets a later initialisation create the radios again.
    radios_.clear();
    if (warning_.m_hWnd) warning_.DestroyWindow();
}

}  // namespace Zorv
