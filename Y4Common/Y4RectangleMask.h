/*
 * A mask holding four 32-bit values under items 1-4. Its field list names the Y4Mask base first,
 * so the base's items 200 and 5 are listed ahead of these. clear zeroes only the four values.
 */
#pragma once

#include <cstdint>

#include "Y4Common/Y4Mask.h"

namespace Zorv {

// A rectangle; its base's items come first.
class Y4RectangleMask : public Y4Mask {
public:
    void clear() override { item1 = item2 = item3 = item4 = 0; }

    uint32_t item1 = 0;
    uint32_t item2 = 0;
    uint32_t item3 = 0;
    uint32_t item4 = 0;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using R = Y4RectangleMask;
        return std::make_tuple(base<R, Y4Mask>(), leaf<A::UINT32>(1, &R::item1), leaf<A::UINT32>(2, &R::item2),
                               leaf<A::UINT32>(3, &R::item3), leaf<A::UINT32>(4, &R::item4));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
