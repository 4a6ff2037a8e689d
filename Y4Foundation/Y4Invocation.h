#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4ReplyReceiver.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// A call described as data: a target, a method and the arguments in an archive of their own.
class Y4Invocation : public Y4Object {
public:
    // Empty target and method; the argument archive is open for writing.
    Y4Invocation();
    Y4Invocation(const Y4String& target, const Y4String& method);
    Y4Invocation(const Y4Invocation& other);
    // Copies target, method and arguments; the copy's argument archive is open for reading.
    Y4Invocation& operator=(const Y4Invocation& other);
    ~Y4Invocation() override;

    const Y4String& target() const { return _target; }
    void setTarget(const Y4String& target) { _target = target; }
    const Y4String& method() const { return _method; }
    void setMethod(const Y4String& method) { _method = method; }
    Y4Archive& arguments() { return _arguments; }
    const Y4MemoryStream& argumentStream() const { return _argumentStream; }

    // Archive form: PATH 1 target, PATH 2 method, PATH 3 the argument stream. Stream form: the three in order.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    // "target.method(arg1, arg2, ...)" with the root items 1, 2, ... of the arguments up to the first missing id.
    Y4String toString() const override;

private:
    Y4String _target;
    Y4String _method;
    Y4MemoryStream _argumentStream;
    Y4Archive _arguments;
};

// One queued request: the invocation and the stream its reply is written to.
struct Y4RequestEntry {
    Y4Invocation request;
    Y4MemoryStream reply;
};

}  // namespace Zorv
