/*
 * Describes the event category as ten sub-kinds, each with its stored fields. fields() gives every
 * member's tag and archive type, and nested objects use their own fields(). Members that need more
 * than a plain field pass their item to static hooks defined in EventConfig.cpp. Every sub-kind
 * but System holds a list of items, and each list item type except RecordCheckSchedule carries an
 * ActionToTake.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/GeneralScheduleItem.h"
#include "Y4Common/PortDevice.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 13: event sources and the reaction to each.
class EventConfig : public Y4Object, public BaseConfig {
public:
    // Passes 2 to BaseConfig, where DisplayConfig passes 1.
    EventConfig() : BaseConfig(2) {}

    // The reaction fields used by every event source; System holds many of them side by side.
    class ActionToTake : public Y4Object {
    public:
        uint32_t item1 = 0;
        // item2, item5 and item6 start at -1, the other numbers at 0 and the flags at false.
        int32_t item2 = -1;
        bool item3 = false;
        uint32_t item4 = 0;
        int8_t item5 = -1;
        int8_t item6 = -1;
        bool item7 = false;
        uint32_t item8 = 0;
        bool item9 = false;
        uint8_t item10 = 0;
        uint8_t item11 = 0;
        // item12 is stored as an array of signed 8-bit values under tag 12.
        std::vector<int8_t> item12;
        bool item13 = false;

        // fields() is a template with a defaulted parameter, so its body is instantiated only when
        // it is used.
        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using T = ActionToTake;
            // Tags 1-13 follow the member order one for one.
            return std::make_tuple(
                leaf<A::UINT32>(1, &T::item1), leaf<A::INT32>(2, &T::item2), leaf<A::BOOL>(3, &T::item3),
                leaf<A::UINT32>(4, &T::item4), leaf<A::INT8>(5, &T::item5), leaf<A::INT8>(6, &T::item6),
                leaf<A::BOOL>(7, &T::item7), leaf<A::UINT32>(8, &T::item8), leaf<A::BOOL>(9, &T::item9),
                leaf<A::UINT8>(10, &T::item10), leaf<A::UINT8>(11, &T::item11), array<A::INT8>(12, &T::item12),
                leaf<A::BOOL>(13, &T::item13));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Alarm inputs: a list of items under tag 1, plus one signed byte under tag 2.
    class AlarmIn : public Y4Object {
    public:
        class AlarmInItem : public Y4Object {
        public:
            bool item1 = false;
            Y4String item2;
            uint8_t item3 = 0;
            ActionToTake action;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = AlarmInItem;
                // The string item2 and the action are both stored with object(), not leaf().
                return std::make_tuple(leaf<A::BOOL>(1, &I::item1), object(2, &I::item2), leaf<A::UINT8>(3, &I::item3),
                                       object(4, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<AlarmInItem> items;
        int8_t item2 = -1;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(objects(1, &AlarmIn::items), leaf<A::INT8>(2, &AlarmIn::item2));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Motion detection: the grid size, columns x rows, is stored once here as items 3 and 4, and
    // every MotionItem lays its cells over that grid.
    class Motion : public Y4Object {
    public:
        class MotionItem : public Y4Object {
        public:
            // A default item has a 0 x 0 grid until readItems or fillItems gives it the owner's
            // size.
            MotionItem() : MotionItem(0, 0) {}
            MotionItem(uint16_t columns, uint16_t rows) : columns(columns), rows(rows) {}

            bool item1 = false;
            // rows x columns bytes, row by row, each 0 or 1.
            std::vector<uint8_t> cells;
            uint32_t item3 = 1, item4 = 1, item5 = 1, item6 = 1;
            bool item7 = false;
            ActionToTake action;
            // Not stored: the grid's size, copied from the owning Motion after reading, and the encoding of item 2.
            uint16_t columns;
            uint16_t rows;
            // Set by expandCells when a stored byte is above 1, and read by writeCells to choose
            // how item 2 is written.
            bool bytePerCell = false;

            // Takes a packed grid (item 2 of the older form) apart into one byte per cell when a byte shows it.
            void expandCells(Y4Archive& archive);

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = MotionItem;
                // cells goes through the writeCells and readCells hooks as item 2, while columns,
                // rows and bytePerCell have no tag.
                return std::make_tuple(leaf<A::BOOL>(1, &I::item1), hook(2, &I::cells, &writeCells, &readCells),
                                       leaf<A::UINT32>(3, &I::item3), leaf<A::UINT32>(4, &I::item4),
                                       leaf<A::UINT32>(5, &I::item5), leaf<A::UINT32>(6, &I::item6),
                                       leaf<A::BOOL>(7, &I::item7), object(8, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM

        private:
            // writeCells writes nothing for an empty grid, and readCells clears cells before
            // reading.
            static void writeCells(const MotionItem& m, Y4Archive& archive);
            static void readCells(MotionItem& m, Y4Archive& archive);
        };

        uint16_t item1 = 0, item2 = 0;
        // readItems copies these values into every item, so their values when item 9 is read set
        // each grid's size.
        uint16_t columns = 0;
        uint16_t rows = 0;
        bool item5 = false;
        int32_t item6 = -1;
        uint32_t item7 = 0, item8 = 0;
        std::vector<MotionItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using M = Motion;
            // The item list under tag 9 uses the writeItems, readItems and fillItems hooks; no
            // other hook in this category has a filler.
            return std::make_tuple(leaf<A::UINT16>(1, &M::item1), leaf<A::UINT16>(2, &M::item2),
                                   leaf<A::UINT16>(3, &M::columns), leaf<A::UINT16>(4, &M::rows),
                                   leaf<A::BOOL>(5, &M::item5), leaf<A::INT32>(6, &M::item6),
                                   leaf<A::UINT32>(7, &M::item7), leaf<A::UINT32>(8, &M::item8),
                                   hook(9, &M::items, &writeItems, &readItems, &fillItems));
        }
        ZORV_SETUP_ARCHIVE_FORM

    private:
        static void writeItems(const Motion& m, Y4Archive& archive);
        static void readItems(Motion& m, Y4Archive& archive);
        // fillItems replaces the list with two items laid over the owner's grid.
        static void fillItems(Motion& m, setup::Filler& filler);
    };

    // Video loss: a list of items under tag 1 and four values under tags 2-5.
    class VideoLoss : public Y4Object {
    public:
        class VideoLossItem : public Y4Object {
        public:
            // item1 starts at 0.1 and is stored as a 32-bit float.
            float item1 = 0.1f;
            ActionToTake action;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                return std::make_tuple(leaf<A::FLOAT32>(1, &VideoLossItem::item1), object(2, &VideoLossItem::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<VideoLossItem> items;
        bool item2 = false;
        uint32_t item3 = 0, item4 = 0;
        uint16_t item5 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using V = VideoLoss;
            return std::make_tuple(objects(1, &V::items), leaf<A::BOOL>(2, &V::item2), leaf<A::UINT32>(3, &V::item3),
                                   leaf<A::UINT32>(4, &V::item4), leaf<A::UINT16>(5, &V::item5));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Video blind: the same layout as VideoLoss without tag 5.
    class VideoBlind : public Y4Object {
    public:
        class VideoBlindItem : public Y4Object {
        public:
            // item5 is declared first and listed first in fields(), ahead of tags 1-4.
            bool item5 = false;
            uint8_t item1 = 1;
            uint8_t item2 = 1;
            int16_t item3 = 0;
            ActionToTake action;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = VideoBlindItem;
                return std::make_tuple(leaf<A::BOOL>(5, &I::item5), leaf<A::UINT8>(1, &I::item1),
                                       leaf<A::UINT8>(2, &I::item2), leaf<A::INT16>(3, &I::item3),
                                       object(4, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<VideoBlindItem> items;
        bool item2 = false;
        uint32_t item3 = 0, item4 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using V = VideoBlind;
            return std::make_tuple(objects(1, &V::items), leaf<A::BOOL>(2, &V::item2), leaf<A::UINT32>(3, &V::item3),
                                   leaf<A::UINT32>(4, &V::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Text inputs: a list of TextInItem, each holding its setup, a string and an action.
    class TextIn : public Y4Object {
    public:
        class TextInItem : public Y4Object {
        public:
            class TextInSetup : public Y4Object {
            public:
                // The port device is stored as a nested object under tag 1.
                PortDevice port;
                uint8_t item2 = 1;
                bool item3 = false;
                Y4String item4;
                Y4String item5;
                uint8_t item6 = 0;
                Y4String item7;
                // item9 is declared and listed before item8, so the tags run 7, 9, 8.
                bool item9 = false;
                Y4String item8;
                // Stored under tag 10 through packedTime with the unsigned 32-bit type.
                Y4Time time;

                template <class = void>
                static constexpr auto fields() {
                    using namespace setup;
                    using S = TextInSetup;
                    return std::make_tuple(
                        object(1, &S::port), leaf<A::UINT8>(2, &S::item2), leaf<A::BOOL>(3, &S::item3),
                        object(4, &S::item4), object(5, &S::item5), leaf<A::UINT8>(6, &S::item6), object(7, &S::item7),
                        leaf<A::BOOL>(9, &S::item9), object(8, &S::item8), packedTime<A::UINT32>(10, &S::time));
                }
                ZORV_SETUP_ARCHIVE_FORM
            };

            TextInSetup setup;
            Y4String item2;
            ActionToTake action;

            // The member named setup hides the namespace of that name inside this class, so the
            // using directive below names Zorv::setup in full.
            template <class = void>
            static constexpr auto fields() {
                using namespace Zorv::setup;
                using I = TextInItem;
                return std::make_tuple(object(1, &I::setup), object(2, &I::item2), object(3, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<TextInItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(objects(1, &TextIn::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // System events: one value, many ActionToTake members each under its own tag, a list of
    // record-check schedules and an array of 16-bit values.
    class System : public Y4Object {
    public:
        class RecordCheckSchedule : public Y4Object {
        public:
            // item1 starts at 255; the rest start at 0.
            uint8_t item1 = 255;
            uint32_t item2 = 0, item3 = 0;
            uint16_t item4 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using R = RecordCheckSchedule;
                return std::make_tuple(leaf<A::UINT8>(1, &R::item1), leaf<A::UINT32>(2, &R::item2),
                                       leaf<A::UINT32>(3, &R::item3), leaf<A::UINT16>(4, &R::item4));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        uint16_t item1 = 0;
        ActionToTake action2, action3, action4, action5;
        std::vector<RecordCheckSchedule> recordCheckSchedules;
        ActionToTake action7;
        std::vector<uint16_t> item8;
        ActionToTake action9;
        // item10, item13 and item16 start at 50.
        uint8_t item10 = 50;
        ActionToTake action11, action12;
        uint8_t item13 = 50;
        ActionToTake action14;
        uint8_t item15 = 0;
        uint8_t item16 = 50;
        ActionToTake action17, action18, action19, action20, action21;
        bool item22 = false;
        ActionToTake action23;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = System;
            // Tag 8, the array, is listed before tag 6, the schedule list; every other tag from 1
            // to 23 follows in order.
            return std::make_tuple(
                leaf<A::UINT16>(1, &S::item1), object(2, &S::action2), object(3, &S::action3), object(4, &S::action4),
                object(5, &S::action5), array<A::UINT16>(8, &S::item8), objects(6, &S::recordCheckSchedules),
                object(7, &S::action7), object(9, &S::action9), leaf<A::UINT8>(10, &S::item10),
                object(11, &S::action11), object(12, &S::action12), leaf<A::UINT8>(13, &S::item13),
                object(14, &S::action14), leaf<A::UINT8>(15, &S::item15), leaf<A::UINT8>(16, &S::item16),
                object(17, &S::action17), object(18, &S::action18), object(19, &S::action19), object(20, &S::action20),
                object(21, &S::action21), leaf<A::BOOL>(22, &S::item22), object(23, &S::action23));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Audio events: a single hooked item list under tag 200.
    class Audio : public Y4Object {
    public:
        class AudioItem : public Y4Object {
        public:
            bool item1 = false;
            uint8_t item2 = 1;
            // item3 is stored as a 32-bit float under tag 3; tags 1-8 follow the member order,
            // with the action last.
            float item3 = 0.0f;
            bool item4 = false;
            uint32_t item5 = 0, item6 = 0;
            uint8_t item7 = 0;
            ActionToTake action;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = AudioItem;
                return std::make_tuple(leaf<A::BOOL>(1, &I::item1), leaf<A::UINT8>(2, &I::item2),
                                       leaf<A::FLOAT32>(3, &I::item3), leaf<A::BOOL>(4, &I::item4),
                                       leaf<A::UINT32>(5, &I::item5), leaf<A::UINT32>(6, &I::item6),
                                       leaf<A::UINT8>(7, &I::item7), object(8, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<AudioItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // Only one field is declared here; the hooks choose between the list form and the
            // older single-item form.
            return std::make_tuple(hook(200, &Audio::items, &writeItems, &readItems));
        }
        ZORV_SETUP_ARCHIVE_FORM

    private:
        // The list is item 200; the first item also writes its own items 1-8 here, the form older files hold alone.
        static void writeItems(const Audio& a, Y4Archive& archive);
        // readItems takes the list when tag 200 is found, and otherwise reads one item from this
        // level.
        static void readItems(Audio& a, Y4Archive& archive);
    };

    // Trip zones: five values under tags 1-3, 5 and 6, and a list of items under tag 4.
    class TripZone : public Y4Object {
    public:
        class TripZoneItem : public Y4Object {
        public:
            bool item1 = false;
            uint32_t item2 = 1, item3 = 1;
            bool item4 = false;
            // item5 is an array of signed bytes under tag 5, and the action is tag 6.
            std::vector<int8_t> item5;
            ActionToTake action;
            uint8_t item7 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = TripZoneItem;
                return std::make_tuple(leaf<A::BOOL>(1, &I::item1), leaf<A::UINT32>(2, &I::item2),
                                       leaf<A::UINT32>(3, &I::item3), leaf<A::BOOL>(4, &I::item4),
                                       array<A::INT8>(5, &I::item5), object(6, &I::action),
                                       leaf<A::UINT8>(7, &I::item7));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        int32_t item1 = -1;
        uint32_t item2 = 0, item3 = 0;
        uint16_t item5 = 0, item6 = 0;
        std::vector<TripZoneItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using T = TripZone;
            // The list, tag 4, comes after tags 5 and 6 in fields().
            return std::make_tuple(leaf<A::INT32>(1, &T::item1), leaf<A::UINT32>(2, &T::item2),
                                   leaf<A::UINT32>(3, &T::item3), leaf<A::UINT16>(5, &T::item5),
                                   leaf<A::UINT16>(6, &T::item6), objects(4, &T::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Tampering: a list under tag 1 and three values under tags 2-4, the same layout as
    // VideoBlind.
    class Tampering : public Y4Object {
    public:
        class TamperingItem : public Y4Object {
        public:
            bool item1 = false;
            uint8_t item2 = 1;
            int16_t item3 = -1;
            ActionToTake action;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using I = TamperingItem;
                return std::make_tuple(leaf<A::BOOL>(1, &I::item1), leaf<A::UINT8>(2, &I::item2),
                                       leaf<A::INT16>(3, &I::item3), object(4, &I::action));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<TamperingItem> items;
        bool item2 = false;
        uint32_t item3 = 0, item4 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using T = Tampering;
            return std::make_tuple(objects(1, &T::items), leaf<A::BOOL>(2, &T::item2), leaf<A::UINT32>(3, &T::item3),
                                   leaf<A::UINT32>(4, &T::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Notification schedules: a list of schedule items, each a GeneralScheduleItem with an action
    // and a 16-bit array added.
    class NotificationSchedule : public Y4Object {
    public:
        class ScheduleItem : public GeneralScheduleItem {
        public:
            ActionToTake action;
            std::vector<int16_t> item2;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using S = ScheduleItem;
                // base<S, GeneralScheduleItem>() brings in the base class's fields, listed after
                // tags 1 and 2.
                return std::make_tuple(object(1, &S::action), array<A::INT16>(2, &S::item2),
                                       base<S, GeneralScheduleItem>());
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<ScheduleItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(objects(1, &NotificationSchedule::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // One object per sub-kind, in the order of their tags 1-10.
    AlarmIn alarmIn;
    Motion motion;
    VideoLoss videoLoss;
    VideoBlind videoBlind;
    TextIn textIn;
    System systemEvent;
    Audio audio;
    TripZone tripZone;
    Tampering tampering;
    NotificationSchedule notificationSchedule;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using E = EventConfig;
        // The ten sub-kind objects go through subKinds, with tags 1 to 10 in member order.
        return std::make_tuple(subKinds(object(1, &E::alarmIn), object(2, &E::motion), object(3, &E::videoLoss),
                                        object(4, &E::videoBlind), object(5, &E::textIn), object(6, &E::systemEvent),
                                        object(7, &E::audio), object(8, &E::tripZone), object(9, &E::tampering),
                                        object(10, &E::notificationSchedule)));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
