#pragma once

#include <cstdint>

namespace Zorv {

// Told by the removal thread, on that thread, how far it has come and when it has done its work.
class UninstallProgramListener {
public:
    virtual ~UninstallProgramListener() = default;
    virtual void removalProgress(uint16_t percent) = 0;
    virtual void removalFinished() = 0;
};

}  // namespace Zorv
