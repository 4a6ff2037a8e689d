#pragma once

#include <cstdint>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// Base of the schedule items; subclasses write their own items first and these (253-255) last.
class GeneralScheduleItem : public Y4Object {
public:
    uint8_t item253 = 255;
    uint32_t item254 = 0;
    uint32_t item255 = 0;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using G = GeneralScheduleItem;
        return std::make_tuple(leaf<A::UINT8>(253, &G::item253), leaf<A::UINT32>(254, &G::item254),
                               leaf<A::UINT32>(255, &G::item255));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
