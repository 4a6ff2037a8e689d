#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "platform/base/FormatObject.h"

namespace Zorv {

class Y4Archive;
class Y4Stream;
class Y4MemoryStream;
class Y4Invocation;
class Y4ReplyReceiver;
class Y4String;
class Y4Exception;

// Root of every foundation and setup-model class. The virtual operations below keep a fixed order; subclasses
// override them to copy, serialize, print and guard themselves.
class Y4Object {
public:
    // A member function run by safeInvoke.
    using Method = void (Y4Object::*)();

    Y4Object() = default;
    Y4Object(const Y4Object&) {}
    Y4Object& operator=(const Y4Object&) { return *this; }
    virtual ~Y4Object() = 0;

    // New heap copy owned by the caller, or null when the object cannot be cloned.
    virtual Y4Object* clone() const;

    virtual void writeToArchive(Y4Archive& archive) const;
    virtual void readFromArchive(Y4Archive& archive);
    virtual void writeToStream(Y4Stream& stream) const;
    virtual void readFromStream(Y4Stream& stream);

    // Handlers of safeInvoke; the defaults end the process.
    virtual void onException(const Y4Exception& e);
    virtual void onObjectThrown(const Y4Object& o);
    virtual void onStdException(const std::exception& e);
    virtual void onUnknownException();

    // Runs method on this object under the crash-report guard; true when it returned, false when it threw and the
    // matching handler returned.
    virtual bool safeInvoke(Method method);

    virtual bool dispatch(Y4Invocation& request, Y4MemoryStream& reply);
    virtual void handleRequest(uint32_t requestId, Y4Invocation& request, Y4ReplyReceiver* receiver);

    virtual uint32_t hash() const;
    virtual Y4String toString() const;

    // safeInvoke(&Derived::stage) for a member function of a subclass.
    template <class T>
    bool safeInvoke(void (T::*method)()) {
        static_assert(std::is_base_of_v<Y4Object, T>);
        return safeInvoke(static_cast<Method>(method));
    }
};

// How the formatting engine prints a Y4Object for %@: by its toString().
struct Y4ObjectFormat {
    using Root = Y4Object;
    static std::u16string describe(const Y4Object& object);
};

}  // namespace Zorv

namespace vantu::base {

// Every Y4Object, wherever it is complete, is an object to the formatting engine.
template <class T>
requires std::is_base_of_v<Zorv::Y4Object, T>
struct FormatObject<T> : Zorv::Y4ObjectFormat {
};

}  // namespace vantu::base
