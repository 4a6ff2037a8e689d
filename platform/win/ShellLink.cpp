/*
 * Implements the in-process shell link object: CoCreateInstance builds a ShellLink once the
 * calling thread has called CoInitialize, Load reads a .lnk file through the drive-mapped file
 * calls and keeps its target path, and GetPath copies that target out. The object is reached
 * through two interface bases and lives until its reference count drops to zero.
 */
#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/PathMap.h"
#include "platform/host/ShellLinkFile.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ShellLinkApi.h"

const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Larger files are no shell links; the format's own structures are a few hundred bytes.
constexpr std::streamsize kMaxLinkFile = 1 << 20;

// Puts a Win32 error into the FACILITY_WIN32 form: error 2 becomes 0x80070002, and 0 stays S_OK.
constexpr HRESULT hresultOfWin32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}

// Per-thread count of CoInitialize calls not yet undone; the first call returns S_OK and later
// ones S_FALSE.
thread_local int initialised = 0;

class ShellLink final : public IShellLinkW, public IPersistFile {
public:
    HRESULT QueryInterface(REFIID interfaceId, void** object) override {
        if (object == nullptr) return E_POINTER;
        // IUnknown is answered with the IShellLinkW base, so both queries give the same pointer.
        if (interfaceId == IID_IUnknown || interfaceId == IID_IShellLinkW) {
            *object = static_cast<IShellLinkW*>(this);
        } else if (interfaceId == IID_IPersistFile) {
            *object = static_cast<IPersistFile*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        // The destructor is private, so reaching zero here is the only way an object is destroyed.
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetClassID(CLSID* classId) override {
        if (classId == nullptr) return E_POINTER;
        *classId = CLSID_ShellLink;
        return S_OK;
    }

    HRESULT Load(LPCOLESTR fileName, DWORD) override {
        if (fileName == nullptr) return E_POINTER;
        // Cleared first so that any failed load leaves GetPath reporting an empty target.
        target_.clear();
        std::string hostPath;
        std::u16string windowsPath;
        if (DWORD error = vantu::host::PathMap::toHost(fileName, hostPath, &windowsPath); error != 0)
            return hresultOfWin32(error);
        // Read as any file of the drives: never through a link out of the host, never blocking on a FIFO.
        HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return hresultOfWin32(GetLastError());
        std::string bytes;
        // One byte beyond the limit is requested so that a longer file shows up as got exceeding
        // kMaxLinkFile and is refused rather than cut short.
        bytes.resize(static_cast<size_t>(kMaxLinkFile) + 1);
        DWORD got = 0;
        const BOOL read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        if (!read || got > kMaxLinkFile) return E_FAIL;
        bytes.resize(got);

        vantu::host::ShellLinkData link;
        if (!vantu::host::parseShellLink(bytes, link)) return E_FAIL;
        // A local path wins over a relative one; when neither is set, or the relative path cannot
        // be resolved, Load still succeeds with an empty target.
        if (!link.localPath.empty()) {
            target_ = link.localPath;
        } else if (!link.relativePath.empty()) {
            // Relative to the folder holding the link.
            std::u16string folder = windowsPath.substr(0, windowsPath.rfind(u'\\'));
            std::u16string full;
            if (vantu::host::PathMap::fullPath(folder + u"\\" + link.relativePath, full) == 0) target_ = full;
        }
        return S_OK;
    }

    HRESULT GetPath(LPWSTR path, int capacity, WIN32_FIND_DATAW*, DWORD) override {
        if (path == nullptr || capacity <= 0) return E_INVALIDARG;
        // Example: with capacity 5 and a 10-character target, 4 characters and the terminator are
        // written and S_OK is still returned.
        const size_t n = std::min(target_.size(), static_cast<size_t>(capacity - 1));
        target_.copy(path, n);
        path[n] = 0;
        return target_.empty() ? S_FALSE : S_OK;
    }

private:
    ~ShellLink() = default;
    std::atomic<ULONG> references_{1};
    std::u16string target_;
};

}  // namespace

HRESULT CoInitialize(LPVOID) { return initialised++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (initialised > 0) --initialised;
}

HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (initialised == 0) return CO_E_NOTINITIALIZED;
    if (!(classId == CLSID_ShellLink) || outer != nullptr || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    auto* link = new ShellLink;
    // The new object starts with one reference; QueryInterface adds the caller's and Release drops
    // the creation's, so on an unknown interface the count reaches zero and the object is deleted.
    HRESULT hr = static_cast<IShellLinkW*>(link)->QueryInterface(interfaceId, object);
    static_cast<IShellLinkW*>(link)->Release();
    return hr;
}
