#pragma once

namespace Zorv {

// Holds the process-wide instance pointer of T: set by the constructor, cleared by the destructor.
template <class T>
class Singleton {
public:
    Singleton() { instancePointer() = static_cast<T*>(this); }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() { instancePointer() = nullptr; }

    static T* instance() { return instancePointer(); }

private:
    static T*& instancePointer() {
        static T* pointer = nullptr;
        return pointer;
    }
};

}  // namespace Zorv
