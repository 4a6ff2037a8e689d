#pragma once
// The installer's one message dialog: caption, bold heading, message, standard icon and one to three buttons,
// sized to its texts; the result is the index of the pressed button.

#include <cstdint>

#include "Y4Foundation/Y4String.h"
#include "installer/pages/CDynDialogEx.h"

namespace Zorv {

class AlertDlg : public CDynDialogEx {
public:
    // Icon kinds.
    static constexpr int32_t kInformation = 0;
    static constexpr int32_t kQuestion = 1;
    static constexpr int32_t kWarning = 2;
    static constexpr int32_t kError = 3;

    AlertDlg(const Y4String& caption, const Y4String& heading, const Y4String& message, int32_t iconKind,
             const Y4String& first, const Y4String& second, const Y4String& third, int32_t defaultIndex,
             CWnd* parent = nullptr);

    // The width and height of a text with the font selected into the context, broken into lines as the dialog
    // breaks them: at line feeds, and after the word that first makes a line wider than the maximum.
    static SIZE measureText(CDC* dc, const Y4String& text, int32_t minimum, int32_t maximum);

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;
    void OnCancel() override;

private:
    Y4String caption_;
    Y4String heading_;
    Y4String message_;
    int32_t iconKind_;
    Y4String first_;
    Y4String second_;
    Y4String third_;
    int32_t defaultIndex_;
    HWND parentHwnd_;
    CFont headingFont_;
    CFont messageFont_;
    CFont dialogFont_;
};

// Runs an alert without a parent: 0, 1 or 2 for the first, second or third button; Escape and the close box give
// 1; -1 when the dialog could not be built.
int32_t showAlert(const Y4String& caption, const Y4String& heading, const Y4String& message, int32_t iconKind,
                  const Y4String& first, const Y4String& second, const Y4String& third, int32_t defaultIndex);

}  // namespace Zorv
