#pragma once

namespace Zorv {

// Told by the service stopper, on its own thread, when it has done its work.
class ServiceStopperListener {
public:
    virtual ~ServiceStopperListener() = default;
    virtual void stoppingFinished() = 0;
};

}  // namespace Zorv
