#pragma once

#include <cstdint>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The port and address on which a service listens, whichever form its configuration is stored in.
class ServiceNetworkInterface {
public:
    virtual ~ServiceNetworkInterface() = default;

    virtual uint16_t servicePort() = 0;
    // Owned by the object.
    virtual Y4String* serviceAddress() = 0;
    virtual uint16_t secondPort() = 0;
    virtual bool secondFlag() = 0;
};

}  // namespace Zorv
