#include "platform/win/KernelObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace vantu::win {

namespace {

using Table = std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>;

// The handles, their next value, and the node of the handle closed last, kept for the next one opened: a program
// that opens and closes files in turn then allocates nothing for its handles.
struct Handles {
    std::mutex mutex;
    Table table;
    Table::node_type spare;
    uintptr_t next = 0x100;
};

Handles& handles() {
    static auto* h = new Handles();  // never destroyed: handles are used from threads until the process ends
    return *h;
}

}  // namespace

DWORD KernelObject::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object) {
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.mutex);
    const uintptr_t value = h.next;
    h.next += 4;
    if (h.spare.empty()) {
        h.table.emplace(value, std::move(object));
    } else {
        h.spare.key() = value;
        h.spare.mapped() = std::move(object);
        h.table.insert(std::move(h.spare));
    }
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::get(HANDLE handle) {
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.mutex);
    auto it = h.table.find(reinterpret_cast<uintptr_t>(handle));
    return it == h.table.end() ? nullptr : it->second;
}

bool HandleTable::remove(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        Handles& h = handles();
        std::lock_guard<std::mutex> guard(h.mutex);
        auto it = h.table.find(reinterpret_cast<uintptr_t>(handle));
        if (it == h.table.end()) return false;
        Table::node_type node = h.table.extract(it);
        object = std::move(node.mapped());
        if (h.spare.empty()) h.spare = std::move(node);
    }
    // The object goes outside the lock: closing a file may take time.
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
