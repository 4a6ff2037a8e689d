#pragma once
// A dialog whose controls are described at run time: added by window-class name or by control type, written into
// an in-memory dialog template by DoModal or created as children when the dialog window is created.

#include <cstdint>
#include <vector>

#include "installer/pages/CDynDialogItemEx.h"
#include "platform/ui/afx/Afx.h"

class CDynDialogEx : public CDialog {
public:
    explicit CDynDialogEx(CWnd* parent = nullptr);
    ~CDynDialogEx() override;

    void setTitle(const CString& title) { m_title = title; }
    // The caller keeps ownership of the font; a font the dialog had made for itself is released.
    void setDialogFont(CFont* font);

    virtual CWnd* parentWindow() const { return m_parent; }
    // Each add returns the control's id: the given one, or the next automatic id (1024 upwards, process-wide).
    virtual int32_t addItemByClassName(const CString& className, const CString& caption, uint32_t style,
                                       uint32_t exStyle, const RECT* rect = nullptr, void* data = nullptr,
                                       int32_t id = 0);
    virtual int32_t addItemByType(uint32_t typeCode, const CString& caption, uint32_t style, uint32_t exStyle,
                                  const RECT* rect = nullptr, void* data = nullptr, int32_t id = 0);
    virtual int32_t addSubclassedItem(const CString& className, const CString& caption, uint32_t style,
                                      uint32_t exStyle, const RECT* rect = nullptr, int32_t id = 0);
    BOOL OnHelpInfo(HELPINFO* info) override;

    INT_PTR DoModal() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;
    int OnCreate(CREATESTRUCTW* cs) override;

protected:
    // Bytes of the template DoModal writes, and the writing itself into a block of that size.
    size_t templateSize() const;
    void writeTemplate(unsigned char* block) const;

    CWnd* m_parent;
    CString m_title;
    CFont* m_dialogFont = nullptr;
    uint16_t m_pointSize = 0;
    int32_t m_nextLine = 10;
    bool m_ownsFont = false;
    bool m_modeless = false;
    DLGTEMPLATE m_template;
    std::vector<CDynDialogItemEx*> m_items;

private:
    int32_t add(const CString& className, uint32_t typeCode, const CString& caption, uint32_t style, uint32_t exStyle,
                const RECT* rect, int32_t defaultRight, void* data, int32_t id, bool inTemplate);
    void extend(const RECT& rect);
    CString m_faceName;
};
