/*
 * Describes the archive form of alarm-output settings: a 16-bit value, a list of outputs and a
 * list of schedule items. Each output holds a byte and a string. Each schedule item adds a 32-bit
 * and an 8-bit value to the fields of GeneralScheduleItem.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/GeneralScheduleItem.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 9: alarm outputs and their schedules.
class AlarmOutConfig : public Y4Object, public BaseConfig {
public:
    // The default version is 1.
    AlarmOutConfig() : BaseConfig(1) {}

    class AlarmOutItem : public Y4Object {
    public:
        uint8_t item1 = 0;
        Y4String item2;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT8>(1, &AlarmOutItem::item1), object(2, &AlarmOutItem::item2));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class ScheduleItem : public GeneralScheduleItem {
    public:
        uint32_t item1 = 0;
        uint8_t item2 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = ScheduleItem;
            // base<S, GeneralScheduleItem>() brings in the fields declared by GeneralScheduleItem
            // next to ids 1 and 2.
            return std::make_tuple(leaf<A::UINT32>(1, &S::item1), leaf<A::UINT8>(2, &S::item2),
                                   base<S, GeneralScheduleItem>());
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    uint16_t item1 = 0;
    std::vector<AlarmOutItem> items;
    std::vector<ScheduleItem> scheduleItems;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using C = AlarmOutConfig;
        // Ids do not follow member order: items is id 3 and scheduleItems is id 2, so swapping
        // them would change the stored form.
        return std::make_tuple(leaf<A::UINT16>(1, &C::item1), objects(3, &C::items), objects(2, &C::scheduleItems));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
