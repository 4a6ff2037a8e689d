// The shell's folder browser as a dialog of the window manager, so answer scripts and both front ends handle it
// like any other: the host's drives and the folders below the one shown, an optional edit box for a typed path,
// OK and Cancel.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/wm/DialogTemplate.h"
#include "platform/win/FileApi.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/WinUser.h"

namespace {

// Control ids of the items SHBrowseForFolderW puts in the template; browserProc and the helpers
// reach each item through GetDlgItem with these ids.
constexpr WORD kTitle = 100;
constexpr WORD kFolders = 101;
constexpr WORD kEditLabel = 102;
constexpr WORD kEdit = 103;
constexpr WORD kLocation = 104;
constexpr WORD kRefusal = 105;
// The list entry that enter treats as a step to the parent folder; entriesOf puts it first in
// every folder listing but never in the drive list.
constexpr char16_t kUp[] = u"..";

struct BrowserState {
    const BROWSEINFOW* info = nullptr;
    std::u16string current;  // empty: the list of drives
    std::u16string chosen;
};

// The dialog is opened with an lParam of 0, so browserProc finds its state here;
// SHBrowseForFolderW sets this thread-local pointer around the modal loop and puts the outer value
// back afterwards, so a browser opened while another runs on the same thread has its own state.
thread_local BrowserState* t_state = nullptr;

bool isFolder(const std::u16string& path) {
    // True only for an existing path with the directory attribute; a missing path gives
    // INVALID_FILE_ATTRIBUTES and so false.
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string withoutTrailingSlash(std::u16string path) {
    while (path.size() > 3 && path.back() == u'\\') path.pop_back();
    return path;
}

std::u16string joined(const std::u16string& folder, const std::u16string& name) {
    return folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
}

// The entries offered where the browser stands: the drives, or ".." and the sub-folders in name order.
std::vector<std::u16string> entriesOf(const std::u16string& current) {
    std::vector<std::u16string> entries;
    if (current.empty()) {
        DWORD drives = GetLogicalDrives();
        for (int n = 0; n < 26; ++n)
            if (drives & (1u << n)) entries.push_back(std::u16string(1, static_cast<char16_t>(u'A' + n)) + u":\\");
        return entries;
    }
    entries.push_back(kUp);
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    // Lists current with the pattern folder\*, keeping only directories other than . and ..; a
    // folder that cannot be read gives INVALID_HANDLE_VALUE and so only the .. entry.
    HANDLE search = FindFirstFileW(joined(current, u"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::u16string name(found.cFileName);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != u"." && name != u"..")
                names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Sorts by code unit, so upper-case names come before lower-case ones; .. stays first because
    // it was added before the sorted names.
    std::sort(names.begin(), names.end());
    entries.insert(entries.end(), names.begin(), names.end());
    return entries;
}

// Rebuilds the list for state.current, shows the path in the location line and, where there is an
// edit box, puts the same path in it, so OK without typing takes the folder shown; the drive list
// shows as an empty path.
void show(HWND dialog, BrowserState& state) {
    HWND list = GetDlgItem(dialog, kFolders);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& entry : entriesOf(state.current))
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SetDlgItemTextW(dialog, kLocation, state.current.c_str());
    // GetDlgItem gives null when the dialog was built without BIF_EDITBOX, and the edit is then
    // skipped.
    if (HWND edit = GetDlgItem(dialog, kEdit)) SetWindowTextW(edit, state.current.c_str());
}

void enter(HWND dialog, BrowserState& state) {
    HWND list = GetDlgItem(dialog, kFolders);
    // CB_GETCURSEL gives a negative CB_ERR when no entry is marked, and then nothing changes.
    LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    WCHAR text[MAX_PATH] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    std::u16string entry(text);
    // In the drive list the entry itself becomes the folder shown, for example D:\.
    if (state.current.empty()) {
        state.current = entry;
    } else if (entry == kUp) {
        // Going up: from a root of three characters or fewer back to the drive list; from C:\Data,
        // whose last backslash is at index 2, to the root C:\; from C:\Data\Sub to C:\Data.
        size_t slash = state.current.find_last_of(u'\\');
        if (state.current.size() <= 3)
            state.current.clear();
        else
            state.current = slash <= 2 ? state.current.substr(0, 3) : state.current.substr(0, slash);
    } else {
        state.current = joined(state.current, entry);
    }
    // Refilling the list clears its selection, so the next pick always starts from no entry
    // marked.
    show(dialog, state);
}

// The folder OK takes: the edit's path (relative to the folder shown), else the folder shown; empty, with the reason
// in `why`, when that is no existing folder.
std::u16string chosenFolder(HWND dialog, const BrowserState& state, std::u16string& why) {
    // A typed path replaces the folder shown when its second character is a colon or when the
    // drive list is shown; otherwise it is joined to the folder shown, so typing Sub in C:\Data
    // gives C:\Data\Sub.
    std::u16string path = state.current;
    if (HWND edit = GetDlgItem(dialog, kEdit)) {
        WCHAR text[MAX_PATH] = {};
        GetWindowTextW(edit, text, MAX_PATH);
        std::u16string typed(text);
        // Trims spaces on both ends; for all-space text find_first_not_of gives npos, the first
        // erase empties the string, and npos + 1 wraps to 0 so the second erase does nothing.
        typed.erase(0, typed.find_first_not_of(u' '));
        typed.erase(typed.find_last_not_of(u' ') + 1);
        if (!typed.empty()) {
            bool absolute = typed.size() >= 2 && typed[1] == u':';
            path = absolute || state.current.empty() ? typed : joined(state.current, typed);
        }
    }
    if (path.empty()) {
        why = u"Choose a drive or type a folder.";
        return {};
    }
    WCHAR full[MAX_PATH] = {};
    // A result of 0 means failure and one of MAX_PATH or more means the buffer was too small; both
    // are refused.
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        why = u"\"" + path + u"\" is no valid folder name.";
        return {};
    }
    std::u16string result = withoutTrailingSlash(full);
    if (isFolder(result)) return result;
    why = u"The folder \"" + result + u"\" does not exist.";
    return {};
}

INT_PTR browserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Messages that arrive while no browser state is set get FALSE, the default handling.
    BrowserState* state = t_state;
    if (!state) return FALSE;
    if (message == WM_INITDIALOG) {
        // The arrows only mark an entry (Down opens the list); Enter, or leaving the list, goes there.
        SendDlgItemMessageW(dialog, kFolders, CB_SETEXTENDEDUI, TRUE, 0);
        // current starts empty, so the browser opens on the drive list; returning TRUE lets the
        // dialog manager give the focus to the first tab stop.
        show(dialog, *state);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kFolders && code == CBN_SELCHANGE) {
        enter(dialog, *state);
        return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED) {
        std::u16string why;
        // why stays empty when a folder was found, so writing it to the refusal line also clears
        // an earlier refusal.
        state->chosen = chosenFolder(dialog, *state, why);
        // A path that names no folder keeps the browser open, and says why.
        SetDlgItemTextW(dialog, kRefusal, why.c_str());
        if (!state->chosen.empty()) EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
        // chosen stays empty, and SHBrowseForFolderW then returns null.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Builds one template item in dialog units; every item is a visible child window, and style adds
// the class-specific bits.
vantu::ui::TemplateItem item(WORD id, const char16_t* className, const char16_t* title, short x, short y, short cx,
                             short cy, DWORD style) {
    vantu::ui::TemplateItem i;
    i.id = id;
    i.className = className;
    i.title = title;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.style = WS_CHILD | WS_VISIBLE | style;
    return i;
}

}  // namespace

// Builds the dialog template in memory, runs it modally, then returns an item id list made from
// the chosen path, or null for a null info, Cancel or a dialog that did not end with IDOK.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
    if (info == nullptr) return nullptr;
    bool editBox = (info->ulFlags & BIF_EDITBOX) != 0;
    vantu::ui::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    dialog.cx = 240;
    // The edit row adds 22 units, the same 22 the layout below moves the refusal line and the
    // buttons down by.
    dialog.cy = editBox ? 138 : 116;
    dialog.title = u"Browse For Folder";
    dialog.pointSize = 8;
    dialog.face = u"MS Shell Dlg";
    dialog.items.push_back(item(kTitle, u"STATIC", info->lpszTitle ? info->lpszTitle : u"", 7, 7, 226, 16, SS_LEFT));
    dialog.items.push_back(item(kLocation, u"STATIC", u"", 7, 26, 226, 8, SS_LEFT));
    // A drop-down list's height counts the opened list, so the closed box takes one row and the
    // list drops to 100 units.
    dialog.items.push_back(
        item(kFolders, u"COMBOBOX", u"", 7, 38, 226, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    // y is the top of the next row: without the edit box the refusal line sits at 58 and the
    // buttons at 74, with it at 80 and 96.
    short y = 58;
    if (editBox) {
        dialog.items.push_back(item(kEditLabel, u"STATIC", u"Folder:", 7, y + 2, 30, 8, SS_LEFT));
        dialog.items.push_back(item(kEdit, u"EDIT", u"", 40, y, 193, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL));
        y = static_cast<short>(y + 22);
    }
    dialog.items.push_back(item(kRefusal, u"STATIC", u"", 7, y, 226, 8, SS_LEFT));
    y = static_cast<short>(y + 12);
    dialog.items.push_back(
        item(IDOK, u"BUTTON", u"OK", 119, static_cast<short>(y + 4), 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP));
    dialog.items.push_back(item(IDCANCEL, u"BUTTON", u"Cancel", 178, static_cast<short>(y + 4), 55, 14, WS_TABSTOP));
    // The serialized template lives in this vector until DialogBoxIndirectParamW returns.
    std::vector<uint8_t> bytes = vantu::ui::writeDialogTemplate(dialog);

    BrowserState state;
    state.info = info;
    BrowserState* outer = t_state;
    t_state = &state;
    INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), info->hwndOwner,
                                             browserProc, 0);
    t_state = outer;
    if (result != IDOK || state.chosen.empty()) return nullptr;
    if (info->pszDisplayName) {
        size_t slash = state.chosen.find_last_of(u'\\');
        std::u16string name = slash == std::u16string::npos ? state.chosen : state.chosen.substr(slash + 1);
        if (name.empty()) name = state.chosen;
        name = name.substr(0, MAX_PATH - 1);
        std::copy(name.begin(), name.end(), info->pszDisplayName);
        info->pszDisplayName[name.size()] = 0;
    }
    return ILCreateFromPathW(state.chosen.c_str());
}
