#pragma once

#include <cstdint>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// Base of the mask shapes.
class Y4Mask : public Y4Object {
public:
    // Resets the mask's shape.
    virtual void clear() {}

    uint8_t item200 = 0;
    Y4String item5;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        return std::make_tuple(leaf<A::UINT8>(200, &Y4Mask::item200), object(5, &Y4Mask::item5));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
