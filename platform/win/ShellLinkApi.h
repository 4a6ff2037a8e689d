#pragma once

// The shell link object of the component model, as far as the programs use it: created in-process, loaded from a
// .lnk file through IPersistFile, its target read with IShellLinkW::GetPath. The file is read by
// platform/host/ShellLinkFile.h; the model's initialisation is counted per thread and holds nothing else.

#include "platform/base/WinTypes.h"
#include "platform/win/FileApi.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCOLESTR = const WCHAR*;
using LPUNKNOWN = struct IUnknown*;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD STGM_READ = 0x0;

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

extern const CLSID CLSID_ShellLink;
extern const IID IID_IUnknown;
extern const IID IID_IShellLinkW;
extern const IID IID_IPersistFile;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID interfaceId, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IPersistFile : IUnknown {
    virtual HRESULT GetClassID(CLSID* classId) = 0;
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;

protected:
    ~IPersistFile() = default;
};

struct IShellLinkW : IUnknown {
    // The target path, cut to `capacity` characters with its terminator; S_FALSE and an empty text when the link
    // has no path target. Find data and flags are accepted and not used.
    virtual HRESULT GetPath(LPWSTR path, int capacity, WIN32_FIND_DATAW* findData, DWORD flags) = 0;

protected:
    ~IShellLinkW() = default;
};

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object);
