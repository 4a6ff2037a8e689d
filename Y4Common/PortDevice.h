/*
 * Holds six port settings, written through the generic field walker as items 1 to 6 in order; an
 * item missing on read leaves its member at its default here, e.g. item2 stays 5.
 */
#pragma once

#include <cstdint>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// The port settings of an attached device.
class PortDevice : public Y4Object {
public:
    uint8_t item1 = 0;
    uint8_t item2 = 5;
    uint8_t item3 = 8;
    uint8_t item4 = 1;
    uint8_t item5 = 0;
    uint16_t item6 = 0;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using P = PortDevice;
        return std::make_tuple(leaf<A::UINT8>(1, &P::item1), leaf<A::UINT8>(2, &P::item2), leaf<A::UINT8>(3, &P::item3),
                               leaf<A::UINT8>(4, &P::item4), leaf<A::UINT8>(5, &P::item5),
                               leaf<A::UINT16>(6, &P::item6));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
