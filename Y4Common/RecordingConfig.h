/*
 * Holds the recording category as four sub-objects: general settings, schedules, pre-event items
 * and SD recording settings. Each is a tree of nested objects whose fields() lists set the archive
 * ids and the write order. The top level stores only the sub-objects its category entry names, in
 * that entry's order. On read, members whose items are absent stay unchanged, and the schedule's
 * mode, read first, picks which of its two lists is read.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/GeneralScheduleItem.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 12: recording settings and schedules.
class RecordingConfig : public Y4Object, public BaseConfig {
public:
    RecordingConfig() : BaseConfig(1) {}

    class General : public Y4Object {
    public:
        bool item1 = false;
        uint16_t item2 = 0;
        bool item3 = false;
        uint16_t item4 = 0, item5 = 0;
        bool item6 = false, item7 = false;
        uint8_t item8 = 0, item9 = 0, item10 = 0, item11 = 0, item12 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using G = General;
            // Ids follow member order, 1 to 12; each leaf's item type must match its member's
            // width and kind or the line does not compile.
            return std::make_tuple(
                leaf<A::BOOL>(1, &G::item1), leaf<A::UINT16>(2, &G::item2), leaf<A::BOOL>(3, &G::item3),
                leaf<A::UINT16>(4, &G::item4), leaf<A::UINT16>(5, &G::item5), leaf<A::BOOL>(6, &G::item6),
                leaf<A::BOOL>(7, &G::item7), leaf<A::UINT8>(8, &G::item8), leaf<A::UINT8>(9, &G::item9),
                leaf<A::UINT8>(10, &G::item10), leaf<A::UINT8>(11, &G::item11), leaf<A::UINT8>(12, &G::item12));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class Schedule : public Y4Object {
    public:
        class Setting : public Y4Object {
        public:
            uint8_t item1 = 0, item2 = 0, item3 = 0;
            uint16_t item4 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                return std::make_tuple(leaf<A::UINT8>(1, &Setting::item1), leaf<A::UINT8>(2, &Setting::item2),
                                       leaf<A::UINT8>(3, &Setting::item3), leaf<A::UINT16>(4, &Setting::item4));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        class ScheduleItem : public GeneralScheduleItem {
        public:
            std::vector<Setting> settings1, settings2, settings3, settings4, settings5, settings6;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using S = ScheduleItem;
                // The six Setting lists are stored before the base's items. An empty list writes
                // nothing, and an absent one keeps its elements on read. A present one is resized
                // to the stored count, e.g. 3 stored into 5 drops two.
                return std::make_tuple(objects(1, &S::settings1), objects(2, &S::settings2), objects(3, &S::settings3),
                                       objects(4, &S::settings4), objects(5, &S::settings5), objects(6, &S::settings6),
                                       base<S, GeneralScheduleItem>());
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        // Stores only its base's items; the other members are copied but never stored.
        class SimpleScheduleItem : public GeneralScheduleItem {
        public:
            uint8_t unsavedByte = 0;
            uint32_t unsavedNumber = 0;
            uint8_t unsavedBytes[6] = {30, 2, 0, 30, 2, 0};

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                return std::make_tuple(base<SimpleScheduleItem, GeneralScheduleItem>());
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        bool item1 = false;
        // Which list is stored: 1 the schedule items, 0 the simple ones, any other neither.
        uint8_t mode = 0;
        std::vector<ScheduleItem> scheduleItems;
        std::vector<SimpleScheduleItem> simpleItems;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = Schedule;
            // mode is item 4 but listed before items 2 and 3, so it is written first and is
            // already in the object when the read conditions run. With mode 1 only item 2 is
            // stored; with mode 2 neither list is stored, and on read both keep what they held.
            return std::make_tuple(leaf<A::BOOL>(1, &S::item1), leaf<A::UINT8>(4, &S::mode),
                                   when<S>(
                                       objects(2, &S::scheduleItems), [](const S& s) { return s.mode == 1; },
                                       [](const S& s, Y4Archive&) { return s.mode == 1; }),
                                   when<S>(
                                       objects(3, &S::simpleItems), [](const S& s) { return s.mode == 0; },
                                       [](const S& s, Y4Archive&) { return s.mode == 0; }));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class PreEvent : public Y4Object {
    public:
        class PreEventItem : public Y4Object {
        public:
            bool item1 = false;
            Schedule::Setting setting;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                return std::make_tuple(leaf<A::BOOL>(1, &PreEventItem::item1), object(2, &PreEventItem::setting));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        // Written only when not empty; reading a count smaller than the current size truncates,
        // and a larger one appends default items within the read's element budget.
        std::vector<PreEventItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(objects(1, &PreEvent::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class SDRecording : public Y4Object {
    public:
        bool item1 = false, item2 = false;
        uint32_t item3 = 0, item4 = 0;
        // INT8 array, written only when not empty; a stored count without element bytes reads as
        // that many zeros, and element bytes whose length differs from the count throw.
        std::vector<int8_t> item5;
        uint8_t item6 = 0, item7 = 0, item8 = 0, item9 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = SDRecording;
            return std::make_tuple(
                leaf<A::BOOL>(1, &S::item1), leaf<A::BOOL>(2, &S::item2), leaf<A::UINT32>(3, &S::item3),
                leaf<A::UINT32>(4, &S::item4), array<A::INT8>(5, &S::item5), leaf<A::UINT8>(6, &S::item6),
                leaf<A::UINT8>(7, &S::item7), leaf<A::UINT8>(8, &S::item8), leaf<A::UINT8>(9, &S::item9));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    General general;
    Schedule schedule;
    PreEvent preEvent;
    SDRecording sdRecording;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using R = RecordingConfig;
        // Only sub-objects whose ids stand in the category entry are written or read, in the
        // entry's order, and none without an entry; comparing, dumping and filling still cover all
        // four.
        return std::make_tuple(subKinds(object(1, &R::general), object(2, &R::schedule), object(3, &R::preEvent),
                                        object(4, &R::sdRecording)));
    }
    // Declares the archive overrides; their bodies come from ZORV_SETUP_ARCHIVE_FORM_OF.
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
