#include "platform/win/KernelObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace vantu::win {

namespace {

std::mutex tableMutex;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& table() {
    static auto* t = new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>();
    return *t;
}
uintptr_t nextHandle = 0x100;

}  // namespace

DWORD KernelObject::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> guard(tableMutex);
    uintptr_t value = nextHandle;
    nextHandle += 4;
    table()[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::get(HANDLE handle) {
    std::lock_guard<std::mutex> guard(tableMutex);
    auto it = table().find(reinterpret_cast<uintptr_t>(handle));
    return it == table().end() ? nullptr : it->second;
}

bool HandleTable::remove(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> guard(tableMutex);
        auto it = table().find(reinterpret_cast<uintptr_t>(handle));
        if (it == table().end()) return false;
        object = std::move(it->second);
        table().erase(it);
    }
    object->handleClosed();
    return true;
}

}  // namespace vantu::win

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

BOOL CloseHandle(HANDLE handle) {
    if (!vantu::win::HandleTable::remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    auto object = vantu::win::HandleTable::get(source);
    if (!object || target == nullptr) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = vantu::win::HandleTable::add(object);
    if (options & DUPLICATE_CLOSE_SOURCE) vantu::win::HandleTable::remove(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = vantu::win::HandleTable::get(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->wait(milliseconds);
}
