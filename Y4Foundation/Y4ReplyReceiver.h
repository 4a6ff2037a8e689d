#pragma once

#include <cstdint>

namespace Zorv {

class Y4String;
class Y4MemoryStream;

// Statuses of a request handed to Y4Object::handleRequest.
enum Y4RequestStatus : int32_t {
    kRequestDispatching = 1,
    kRequestSucceeded = 2,  // dispatch returned true
    kRequestFailed = 4,     // dispatch returned false
    kRequestThrew = 5,      // dispatch threw a Y4Exception; the reply holds its stream form
};

// Told how a request went. The reply stream stands at position 0.
class Y4ReplyReceiver {
public:
    virtual ~Y4ReplyReceiver();
    virtual void requestDidReply(const Y4String& target, uint32_t requestId, int32_t status, Y4MemoryStream& reply) = 0;
};

}  // namespace Zorv
