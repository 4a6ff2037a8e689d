#pragma once
// Dialog templates in their in-memory form (DLGTEMPLATE followed by DLGITEMTEMPLATEs), read back by the dialog
// manager, and written from a description for the dialogs kept as resources.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinUser.h"

namespace vantu::ui {

struct TemplateItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::u16string className;  // from the ordinal when the template names the class by number
    WORD classOrdinal = 0;
    std::u16string title;
    WORD titleOrdinal = 0;  // a resource id (icon or bitmap) in place of a title
    std::vector<uint8_t> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string menu;
    std::u16string className;
    std::u16string title;
    WORD pointSize = 0;
    std::u16string face;
    std::vector<TemplateItem> items;
};

// The class name of a control type code of a template (0x80 "BUTTON" ... 0x92 "ComboBoxEx32"), or "" for others.
std::u16string classOfTypeCode(WORD code);
WORD typeCodeOfClass(std::u16string_view className);

// Reads a template; `size` bounds the read when known. Returns nothing when the bytes are not a valid template.
std::optional<DialogTemplate> parseDialogTemplate(const void* data, size_t size = SIZE_MAX);
// Writes the in-memory form; DWORD-aligned like the system's own templates.
std::vector<uint8_t> writeDialogTemplate(const DialogTemplate& dialog);
// Reads the text form of the resource dialogs (see resources/README.md); error gets the first problem.
std::optional<DialogTemplate> parseDialogText(std::string_view text, std::string& error);

}  // namespace vantu::ui
