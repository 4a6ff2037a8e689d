/*
 * Default request handling. It tells the receiver the request is being dispatched, runs dispatch,
 * then reports success or failure along with whatever dispatch wrote. On a Y4Exception it reports
 * instead a reply holding the exception's stream form. With a null receiver, dispatch still runs
 * but nothing is reported.
 */
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4Invocation.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4ReplyReceiver.h"

namespace Zorv {

void Y4Object::handleRequest(uint32_t requestId, Y4Invocation& request, Y4ReplyReceiver* receiver) {
    Y4MemoryStream reply;
    // Only Y4Exception is caught; exceptions of any other type leave this method with no final
    // report.
    try {
        if (receiver != nullptr) {
            // Rewound before each report so the receiver reads the reply from its start.
            reply.seek(0);
            receiver->requestDidReply(request.target(), requestId, kRequestDispatching, reply);
        }
        const bool done = dispatch(request, reply);
        if (receiver != nullptr) {
            reply.seek(0);
            receiver->requestDidReply(request.target(), requestId, done ? kRequestSucceeded : kRequestFailed, reply);
        }
    } catch (const Y4Exception& e) {
        // Whatever dispatch wrote is dropped; the reply carries the exception.
        reply.init(32, true, 0);
        e.writeToStream(reply);
        if (receiver != nullptr) {
            reply.seek(0);
            receiver->requestDidReply(request.target(), requestId, kRequestThrew, reply);
        }
    }
}

}  // namespace Zorv
