/*
 * Sets the installer's language before anything else is shown. chooseLanguage fixes Korean for two
 * OEM codes and otherwise runs the selector. The selector applies the OEM's initial language as it
 * opens and, on OK, the entry the user picked; every path sets LanguageIndex and the Translator
 * together.
 */
#include "installer/language/TiwaneDlg.h"

#include "Y4Foundation/Y4DebugTrace.h"
#include "installer/shared/LanguageIndex.h"
#include "installer/shared/Languages.h"
#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace Zorv {

namespace {
constexpr int32_t kKorean = 5;
}

TiwaneDlg::TiwaneDlg(CWnd* parent) : CDialog(IDD, parent) {}

void TiwaneDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kLanguageCombo, languageCombo_);
}

BOOL TiwaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = static_cast<HICON>(
        LoadImageW(vantu::ui::programInstance(), MAKEINTRESOURCEW(130), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    SetIcon(icon, FALSE);

    int32_t oemCode = ProductIdentity::current().oemCode;
    chosenIndex_ = Languages::initialLanguageIndex(oemCode);
    group_ = Languages::groupOfOemCode(oemCode);
    names_.clear();
    for (const std::u16string& name : Languages::names(group_, true)) names_.emplace_back(name);
    // The dialog's own texts already follow the language it starts with.
    LanguageIndex::set(chosenIndex_);
    Translator::instance().setLanguage(chosenIndex_);

    for (const CString& name : names_) languageCombo_.AddString(name);
    // Selected by native name; a name missing from the list leaves nothing selected, which OnOK
    // treats as keeping chosenIndex_.
    languageCombo_.SetCurSel(languageCombo_.FindString(-1, Languages::nativeName(chosenIndex_)));

    CString caption;
    caption.Format(u"%s Language Selector", GetWindowText());
    SetWindowText(caption);
    // The OK text comes from the language just applied.
    GetDlgItem(IDOK)->SetWindowText(translated(281));
    return TRUE;
}

void TiwaneDlg::OnOK() {
    int selected = languageCombo_.GetCurSel();
    if (selected >= 0) {
        CString text;
        languageCombo_.GetLBText(selected, text);
        // The combo holds native names, so the chosen text is mapped back by searching the group's
        // offer; no match keeps the previous index.
        for (int32_t index : Languages::offer(group_).indices) {
            if (text == CString(Languages::nativeName(index))) {
                chosenIndex_ = index;
                break;
            }
        }
    }
    LanguageIndex::set(chosenIndex_);
    Translator::instance().setLanguage(chosenIndex_);
    CDialog::OnOK();
}

void chooseLanguage(CWnd* parent) {
    switch (ProductIdentity::current().oemCode) {
        // Code 34 logs and then takes the Korean path of 42.
        case 34:
            debugTrace(debugTraceBuffer(), u"No UI for auto upgrade");
            [[fallthrough]];
        case 42:
            LanguageIndex::set(kKorean);
            Translator::instance().setLanguage(kKorean);
            return;
        default: {
            // Closing the selector keeps the language its initialisation chose.
            TiwaneDlg selector(parent);
            // DoModal's result is ignored, so OK and Cancel both go on.
            selector.DoModal();
        }
    }
}

}  // namespace Zorv
