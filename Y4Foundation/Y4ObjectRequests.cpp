#include "Y4Foundation/Y4Object.h"

namespace Zorv {

// TODO(archive): run dispatch and report statuses 1, 2, 4 or 5 to the receiver over a reply Y4MemoryStream.
void Y4Object::handleRequest(uint32_t, Y4Invocation&, Y4ReplyReceiver*) {}

}  // namespace Zorv
