#pragma once
// The common frame of the wizard pages: translated title and buttons, a bold heading, the body sentence and one
// result code (Cancel, Back, Next) that the flow reads once the page has closed.

#include <cstdint>

#include "platform/ui/afx/Afx.h"

namespace Zorv {

class BaseInstallDlg : public CDialog {
public:
    // Page results.
    static constexpr int16_t kCancel = 0;
    static constexpr int16_t kBack = 1;
    static constexpr int16_t kNext = 2;

    // Controls every page template has.
    static constexpr int kNextButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kBackButton = 1004;
    static constexpr int kHeading = 1008;
    static constexpr int kBody = 1033;

    // The welcome, confirmation and completion pages.
    static constexpr UINT kPageTemplate = 137;

    explicit BaseInstallDlg(UINT templateId, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCmdMsg(UINT id, int code) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnDestroy() override;
    // Enter and Escape reach the page through the dialog rules as Next (IDOK) and Cancel (IDCANCEL).
    void OnOK() override { onNext(); }
    void OnCancel() override { onCancel(); }

    virtual void onNext();
    virtual void onCancel();
    virtual void onBack();
    // Destroys the controls the page created at run time; the base created none.
    virtual void destroyControls() {}

    int16_t result() const { return result_; }
    const CString& title() const { return title_; }

    // The product's title: the product name, followed by the edition word for edition 0.
    static CString productTitle();

protected:
    int16_t result_ = kCancel;
    CStatic heading_;
    CFont titleFont_;
    CString title_;
    CStatic body_;
    CFont* bodyFont_ = nullptr;
};

}  // namespace Zorv
