/*
 * Default behaviour of the root class. clone gives null, the serialization hooks do nothing,
 * dispatch reports success, and hash and toString return 0 and an empty text. Every handler that
 * safeInvoke uses prints the exception to stderr and aborts the process. safeInvoke runs the
 * method through invokeWithCrashReport and sends each kind of exception to its handler; it returns
 * false only when an overriding handler returns.
 */
#include "Y4Foundation/Y4Object.h"

#include <cstdio>
#include <cstdlib>

#include "Y4Foundation/Y4CrashReport.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

namespace {

[[noreturn]] void endProcess(const char* handler, const std::string& what) {
    std::fprintf(stderr, "Zorv::Y4Object::%s: %s\n", handler, what.c_str());
    std::fflush(stderr);
    // Flushed first so the message is written out before abort ends the process.
    std::abort();
}

}  // namespace

Y4Object::~Y4Object() = default;

Y4Object* Y4Object::clone() const { return nullptr; }

void Y4Object::writeToArchive(Y4Archive&) const {}
void Y4Object::readFromArchive(Y4Archive&) {}
void Y4Object::writeToStream(Y4Stream&) const {}
void Y4Object::readFromStream(Y4Stream&) {}

void Y4Object::onException(const Y4Exception& e) { endProcess("onException", e.toString().toUtf8()); }

void Y4Object::onObjectThrown(const Y4Object& o) { endProcess("onObjectThrown", o.toString().toUtf8()); }

void Y4Object::onStdException(const std::exception& e) { endProcess("onStdException", e.what()); }

void Y4Object::onUnknownException() { endProcess("onUnknownException", "unknown exception"); }

bool Y4Object::safeInvoke(Method method) {
    try {
        invokeWithCrashReport(this, method);
        return true;
    } catch (const Y4Exception& e) {
        onException(e);
    } catch (const Y4Object& o) {
        onObjectThrown(o);
    } catch (const std::exception& e) {
        onStdException(e);
    } catch (...) {
        onUnknownException();
    }
    // Reached only when a subclass's handler returns instead of ending the process.
    return false;
}

bool Y4Object::dispatch(Y4Invocation&, Y4MemoryStream&) { return true; }

uint32_t Y4Object::hash() const { return 0; }

Y4String Y4Object::toString() const { return Y4String(); }

std::u16string Y4ObjectFormat::describe(const Y4Object& object) { return object.toString().str(); }

}  // namespace Zorv
