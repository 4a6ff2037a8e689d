#pragma once

#include <cstdint>

#include "Brenlo/Query.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The owner's answer to a failed SQLite call: 0 accept, 1 fail, 2 retry, 3 corrupt, other values a counted retry.
class DBErrorHandler {
public:
    virtual ~DBErrorHandler() = default;
    virtual int32_t handleError(int32_t code, const Y4String& message, const Query& query) = 0;
};

}  // namespace Zorv
