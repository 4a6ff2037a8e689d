#pragma once

namespace Zorv {

// Holds the process-wide instance pointer of T: set by the constructor, cleared by the destructor.
template <class T>
class Singleton {
public:
    Singleton() { instancePointer() = this; }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() { instancePointer() = nullptr; }

    // Cast on reading: while the base is being built the T part does not exist yet.
    static T* instance() { return static_cast<T*>(instancePointer()); }

private:
    static Singleton*& instancePointer() {
        static Singleton* pointer = nullptr;
        return pointer;
    }
};

}  // namespace Zorv
