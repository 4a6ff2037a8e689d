#include "platform/win/KernelObject.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace vantu::win {

namespace {

// The open handles by value. Values are handed out in sequence (0x100, 0x104, ...) and a value's sequence number,
// modulo the table's size, is its slot: handles opened and closed in turn take the slots one after another and are
// found at once, with no hashing and no allocation of their own. Linear probing; a removal moves the later entries
// of its run back, so no lookup's run is broken.
class Table {
public:
    static constexpr size_t kNone = ~size_t{0};

    size_t find(uintptr_t value) const {
        if (value == 0) return kNone;
        for (size_t i = home(value);; i = (i + 1) & mask()) {
            if (slots_[i].value == value) return i;
            if (slots_[i].value == 0) return kNone;
        }
    }
    const std::shared_ptr<KernelObject>& at(size_t slot) const { return slots_[slot].object; }

    void insert(uintptr_t value, std::shared_ptr<KernelObject> object) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        put(value, std::move(object));
        ++count_;
    }

    std::shared_ptr<KernelObject> erase(size_t hole) {
        std::shared_ptr<KernelObject> object = std::move(slots_[hole].object);
        --count_;
        for (size_t next = (hole + 1) & mask(); slots_[next].value != 0; next = (next + 1) & mask()) {
            const size_t start = home(slots_[next].value);
            const bool movable = hole <= next ? (start <= hole || start > next) : (start <= hole && start > next);
            if (movable) {
                slots_[hole] = std::move(slots_[next]);
                hole = next;
            }
        }
        slots_[hole].value = 0;
        slots_[hole].object.reset();
        return object;
    }

private:
    struct Slot {
        uintptr_t value = 0;  // 0: empty (no handle has it)
        std::shared_ptr<KernelObject> object;
    };

    size_t mask() const { return slots_.size() - 1; }
    size_t home(uintptr_t value) const { return (value >> 2) & mask(); }

    void put(uintptr_t value, std::shared_ptr<KernelObject> object) {
        size_t i = home(value);
        while (slots_[i].value != 0) i = (i + 1) & mask();
        slots_[i].value = value;
        slots_[i].object = std::move(object);
    }

    void grow() {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (Slot& slot : old)
            if (slot.value != 0) put(slot.value, std::move(slot.object));
    }

    std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two of them, at most half in use
    size_t count_ = 0;
};

struct Handles {
    std::mutex mutex;
    Table table;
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
    h.table.insert(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::get(HANDLE handle) {
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.mutex);
    const size_t slot = h.table.find(reinterpret_cast<uintptr_t>(handle));
    return slot == Table::kNone ? nullptr : h.table.at(slot);
}

bool HandleTable::remove(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        Handles& h = handles();
        std::lock_guard<std::mutex> guard(h.mutex);
        const size_t slot = h.table.find(reinterpret_cast<uintptr_t>(handle));
        if (slot == Table::kNone) return false;
        object = h.table.erase(slot);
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
