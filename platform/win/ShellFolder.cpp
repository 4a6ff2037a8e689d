/*
 * Answers the shell's special-folder queries from the host's folder table, as text paths or as
 * item lists that wrap one path. folderPath looks up the folder and, when asked, creates it and
 * its missing parents. Every item list is taken from the one static allocator that SHGetMalloc
 * also hands out, so ILFree, CoTaskMemFree and that allocator's Free all release the same blocks.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/ShellFolders.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/ShellFolderApi.h"

// Item list layout: size counts the path's characters without the terminator, and path holds them
// followed by a zero; allocations add size characters beyond the one declared here.
struct ITEMIDLIST {
    uint32_t size;
    char16_t path[1];
};

namespace {

// One static object: AddRef and Release always report 1 and never free it, and QueryInterface
// gives it out for any interface id.
class ShellAllocator : public IMalloc {
public:
    HRESULT QueryInterface(const void*, void** object) override {
        if (object != nullptr) *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T size) override { return std::malloc(size); }
    void* Realloc(void* block, SIZE_T size) override { return std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

ShellAllocator shellAllocator;

std::u16string folderPath(int folder, bool create) {
    // The low byte picks the folder; flag bits such as CSIDL_FLAG_CREATE are masked off before the
    // lookup.
    std::u16string path = vantu::host::ShellFolders::path(folder & 0xFF);
    if (!path.empty() && (create || (folder & CSIDL_FLAG_CREATE))) {
        // Starting at 3 skips the drive root: for "C:\Data\App" it creates "C:\Data" and then
        // "C:\Data\App", one prefix at each backslash and one at the end, without checking the
        // results.
        for (size_t i = 3; i <= path.size(); ++i) {
            if (i == path.size() || path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        }
    }
    return path;
}

}  // namespace

HRESULT SHGetMalloc(LPMALLOC* allocator) {
    if (allocator == nullptr) return E_INVALIDARG;
    *allocator = &shellAllocator;
    return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, PIDLIST_ABSOLUTE* itemList) {
    if (itemList == nullptr) return E_INVALIDARG;
    *itemList = nullptr;
    // create is false here, yet CSIDL_FLAG_CREATE inside folder still makes folderPath create the
    // folder.
    std::u16string path = folderPath(folder, false);
    if (path.empty()) return E_INVALIDARG;
    // Example: a 10-character path takes sizeof(ITEMIDLIST) plus 20 bytes, room for the 11
    // characters, terminator included, copied below.
    size_t bytes = sizeof(ITEMIDLIST) + path.size() * sizeof(char16_t);
    auto* list = static_cast<ITEMIDLIST*>(shellAllocator.Alloc(bytes));
    if (list == nullptr) return E_OUTOFMEMORY;
    list->size = static_cast<uint32_t>(path.size());
    std::memcpy(list->path, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    *itemList = list;
    return S_OK;
}

PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR path) {
    if (path == nullptr) return nullptr;
    std::u16string text(path);
    if (text.empty() || text.size() >= MAX_PATH) return nullptr;
    auto* list = static_cast<ITEMIDLIST*>(shellAllocator.Alloc(sizeof(ITEMIDLIST) + text.size() * sizeof(char16_t)));
    if (list == nullptr) return nullptr;
    list->size = static_cast<uint32_t>(text.size());
    std::memcpy(list->path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return list;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE itemList, LPWSTR path) {
    if (itemList == nullptr || path == nullptr || itemList->size >= MAX_PATH) return FALSE;
    std::memcpy(path, itemList->path, (itemList->size + 1) * sizeof(char16_t));
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE itemList) { shellAllocator.Free(itemList); }
void CoTaskMemFree(void* block) { shellAllocator.Free(block); }

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (path == nullptr) return E_INVALIDARG;
    std::u16string found = folderPath(folder, false);
    // Paths of MAX_PATH characters or more are refused, so the text with its terminator fits a
    // MAX_PATH buffer; owner, token and flags are not used.
    if (found.empty() || found.size() >= MAX_PATH) return E_INVALIDARG;
    found.copy(path, found.size());
    path[found.size()] = 0;
    return S_OK;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL create) {
    if (path == nullptr) return FALSE;
    std::u16string found = folderPath(folder, create);
    if (found.empty() || found.size() >= MAX_PATH) return FALSE;
    found.copy(path, found.size());
    path[found.size()] = 0;
    return TRUE;
}
