/*
 * Describes the archive form of audio alarm settings: a list of schedule items and a list of
 * strings. Each schedule item holds a flag, a list of 32-bit settings and the fields of
 * GeneralScheduleItem.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/GeneralScheduleItem.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 7: audio alarm schedules.
class AudioAlarmConfig : public Y4Object, public BaseConfig {
public:
    AudioAlarmConfig() : BaseConfig(1) {}

    class Setting : public Y4Object {
    public:
        // This starts at -1, where the other members here start at 0 or false.
        int32_t item1 = -1;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::INT32>(1, &Setting::item1));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class ScheduleItem : public GeneralScheduleItem {
    public:
        bool item2 = false;
        std::vector<Setting> settings;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = ScheduleItem;
            // item2 takes id 2 and settings takes id 1, the reverse of declaration order, and the
            // GeneralScheduleItem fields follow.
            return std::make_tuple(leaf<A::BOOL>(2, &S::item2), objects(1, &S::settings),
                                   base<S, GeneralScheduleItem>());
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    std::vector<ScheduleItem> scheduleItems;
    std::vector<Y4String> item2;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        // item2 is a list of strings stored as objects under id 2.
        return std::make_tuple(objects(1, &AudioAlarmConfig::scheduleItems), objects(2, &AudioAlarmConfig::item2));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
