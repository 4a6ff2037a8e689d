/*
 * Declares the display category's stored values, with the tag and archive type of each.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 10: display settings.
class DisplayConfig : public Y4Object, public BaseConfig {
public:
    // Passes 1 to BaseConfig, where EventConfig passes 2.
    DisplayConfig() : BaseConfig(1) {}

    std::set<uint8_t> item1;
    std::set<uint8_t> item2;
    uint16_t item3 = 0;
    uint8_t item4 = 0;
    uint16_t item5 = 0;
    bool item6 = false;
    uint8_t item7 = 0;
    uint16_t item8 = 0;
    std::map<uint8_t, uint16_t> item9;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using D = DisplayConfig;
        // The two sets hold uint8_t but are stored with the signed 8-bit type. The map of item 9
        // takes two tags, 9 and 10.
        return std::make_tuple(set8<A::INT8>(1, &D::item1), set8<A::INT8>(2, &D::item2), leaf<A::UINT16>(3, &D::item3),
                               leaf<A::UINT8>(4, &D::item4), leaf<A::UINT16>(5, &D::item5), leaf<A::BOOL>(6, &D::item6),
                               leaf<A::UINT8>(7, &D::item7), leaf<A::UINT16>(8, &D::item8),
                               map<MapRead::BothPresent, false, A::INT8, A::UINT16>(9, 10, &D::item9));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
