/*
 * Hosts the uninstaller's sequence of modal dialogs. Initialisation picks the display language
 * from the OEM code. runUninstallFlow then loads the skin, asks for confirmation, stops the
 * services, removes the responder, runs the program removal and shows the outcome. Each step waits
 * for the previous one to close, and only Cancel on the first question ends the flow early.
 */
#include "uninstaller/CUninstallDlg.h"

#include <vector>

#include "installer/shared/LanguageIndex.h"
#include "installer/shared/Languages.h"
#include "installer/shared/PackageUtil.h"
#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/skin/SkinManager.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/SyncApi.h"
#include "uninstaller/CUninstallApp.h"
#include "uninstaller/ConfirmUninstallDlg.h"
#include "uninstaller/StopServiceDlg.h"
#include "uninstaller/UninstallProgramDlg.h"
#include "uninstaller/UninstallationCompleteDlg.h"

namespace Zorv {

namespace {
constexpr int kIconSize = 32;
constexpr int kSkinOptions = 15;
}  // namespace

CUninstallDlg::CUninstallDlg(CWnd* parent) : CDialog(kTemplateId, parent) {}

const char16_t* CUninstallDlg::skinName(int32_t oemCode) {
    // Code 41 selects one skin file; every other code, including 0 for an absent OEM value,
    // selects the other.
    return oemCode == 41 ? u"RunnerZORV.ini" : u"RunnerDUVA1.ini";
}

BOOL CUninstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The language is set in both places before any child dialog asks for translated text.
    const int32_t language = Languages::initialLanguageIndex(ProductIdentity::current().oemCode);
    LanguageIndex::set(language);
    Translator::instance().setLanguage(language);
    icon_ = LoadIconW(vantu::ui::programInstance(), MAKEINTRESOURCEW(kIcon));
    // The same icon serves as both the large and the small window icon.
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    return TRUE;
}

void CUninstallDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    // Centres the 32-pixel icon in the minimised window: a client 36 pixels wide gives x = (36 -
    // 32 + 1) / 2 = 2.
    dc.DrawIcon((client.right - client.left - kIconSize + 1) / 2, (client.bottom - client.top - kIconSize + 1) / 2,
                icon_);
}

HCURSOR CUninstallDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(icon_); }

void CUninstallDlg::removeResponder() {
    const std::u16string& installFolder = theUninstallApp.installFolder.str();
    // Without an install folder the command would start a program from the root of the current drive; a responder
    // that runs all the same is still given its time to end.
    if (!installFolder.empty()) {
        const std::u16string command = u"\"" + installFolder + u"\\Client\\mDNSResponder.exe\" -remove";
        // runProcess is given a writable, null-terminated copy of the command.
        std::vector<WCHAR> buffer(command.begin(), command.end());
        buffer.push_back(0);
        runProcess(buffer.data(), installFolder.c_str(), SW_HIDE, 0, INFINITE);
    }
    // Stops as soon as no process of that name is found, so the wait lasts at most ten checks of
    // one second each.
    for (int check = 0; check < kResponderChecks && findProcessByName(u"mDNSResponder.exe"); ++check)
        Sleep(kResponderInterval);
}

void CUninstallDlg::runUninstallFlow() {
    auto& skin = vantu::skin::SkinManager::instance();
    skin.setApplyOptions(kSkinOptions);
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    // The skin is loaded before the first dialog is created; the module path is the uninstaller's
    // own executable.
    skin.loadSkin(module, skinName(ProductIdentity::current().oemCode));

    {
        ConfirmUninstallDlg confirm(this);
        // Only Cancel ends the flow here, before anything has been stopped.
        if (confirm.DoModal() == IDCANCEL) return;
    }
    {
        StopServiceDlg stopping(this);
        stopping.DoModal();
    }
    removeResponder();
    bool removalFailed = false;
    {
        UninstallProgramDlg removing(this);
        removing.DoModal();
        // Read while the dialog object still exists, then passed to the completion dialog.
        removalFailed = removing.removalFailed();
    }
    {
        UninstallationCompleteDlg complete(removalFailed, this);
        complete.DoModal();
    }
    BringWindowToTop();
}

}  // namespace Zorv
