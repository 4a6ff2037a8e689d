#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/afx/Afx.h"

namespace Zorv {

// The language selector: the languages offered for the program's OEM code, the remembered or default one selected.
class TiwaneDlg : public CDialog {
public:
    enum { IDD = 143 };
    static constexpr int kLanguageCombo = 1034;

    explicit TiwaneDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    int32_t chosenIndex() const { return chosenIndex_; }

private:
    int32_t chosenIndex_ = 0;
    int32_t group_ = 1;
    std::vector<CString> names_;
    CComboBox languageCombo_;
};

// The language step that starts an install: OEM codes 34 and 42 take Korean without asking, any other code asks.
void chooseLanguage(CWnd* parent = nullptr);

}  // namespace Zorv
