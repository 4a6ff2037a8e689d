#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/PathMap.h"
#include "platform/host/ProgramFile.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/ModuleApi.h"

namespace {

std::mutex moduleMutex;
std::u16string moduleOverride;

// The Windows name of this program in a host, kept for the host folder and the program file it was found for: the
// host found again (one stat) and the program's file read again (one readlink) tell whether it still holds, so a
// program that asks many times walks the host's folders once.
struct KnownModule {
    std::weak_ptr<const vantu::host::HostFolder> host;
    std::string exe;
    std::u16string path;
};
KnownModule& knownModule() {
    static auto* known = new KnownModule;  // never destroyed: asked from threads until the process ends
    return *known;
}

std::u16string modulePath() {
    {
        std::lock_guard<std::mutex> guard(moduleMutex);
        if (!moduleOverride.empty()) return moduleOverride;
    }
    std::string exe = vantu::host::programFile();
    if (exe.empty()) exe = "program";
    const auto host = vantu::host::Host::folder();
    if (host) {
        std::lock_guard<std::mutex> guard(moduleMutex);
        const KnownModule& known = knownModule();
        if (known.host.lock() == host && known.exe == exe) return known.path;
    }
    if (auto mapped = vantu::host::PathMap::toWindows(exe)) {
        if (host) {
            std::lock_guard<std::mutex> guard(moduleMutex);
            knownModule() = KnownModule{host, exe, *mapped};
        }
        return *mapped;
    }
    std::u16string path = u"?:\\";
    path[0] = static_cast<char16_t>(vantu::host::PathMap::mainDrive());
    return path + vantu::host::fromUtf8(exe.substr(exe.find_last_of('/') + 1));
}

}  // namespace

namespace vantu::win {
void overrideModuleFileName(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(moduleMutex);
    moduleOverride = path;
}
}  // namespace vantu::win

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module != nullptr && module != GetModuleHandleW(nullptr)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string path = modulePath();
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        path.copy(fileName, size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(fileName, path.size());
    fileName[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
