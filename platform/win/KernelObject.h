#pragma once

// Kernel objects of the stand-in (files, mutexes, processes, searches...) and the process-wide table that hands
// out their HANDLE values. Other parts of platform/ derive their own objects and register them here, so
// CloseHandle, DuplicateHandle and WaitForSingleObject work on every kind.

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/base/WinTypes.h"

namespace vantu::win {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Waits until the object is signalled or the program-time time-out passes (INFINITE: no time-out).
    // Returns WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED or WAIT_FAILED (after SetLastError).
    virtual DWORD wait(DWORD milliseconds);
    // Called when one handle of the object is closed (the object lives on while other handles remain).
    virtual void handleClosed() {}
};

class HandleTable {
public:
    static HANDLE add(std::shared_ptr<KernelObject> object);
    static std::shared_ptr<KernelObject> get(HANDLE handle);
    // The object when it is a T, else null. A final T is told by its type alone, without a cast's search of the
    // class tree; the object's reference is handed on rather than taken a second time.
    template <class T>
    static std::shared_ptr<T> getAs(HANDLE handle) {
        std::shared_ptr<KernelObject> object = get(handle);
        if (!object) return nullptr;
        T* typed = nullptr;
        if constexpr (std::is_final_v<T>) {
            const KernelObject& held = *object;
            typed = typeid(held) == typeid(T) ? static_cast<T*>(object.get()) : nullptr;
        } else {
            typed = dynamic_cast<T*>(object.get());
        }
        if (typed == nullptr) return nullptr;
        return std::shared_ptr<T>(std::move(object), typed);
    }
    // Removes the handle; false when it is not a handle of the table.
    static bool remove(HANDLE handle);
};

}  // namespace vantu::win
