/*
 * Describes the archive form of camera settings in two parts. General holds two signed byte arrays
 * and a string list. Ptz holds two 16-bit arrays, a map from 16-bit numbers to strings, and a
 * PortDevice written and read by custom hooks. The two parts are wrapped in subKinds, which ties
 * them to the sub-kinds named by the BaseConfig category entry.
 */
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/PortDevice.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 4: camera inputs and pan-tilt-zoom control.
class CameraConfig : public Y4Object, public BaseConfig {
public:
    CameraConfig() : BaseConfig(1) {}

    class General : public Y4Object {
    public:
        std::vector<int8_t> item1;
        std::vector<int8_t> item3;
        std::vector<Y4String> item2;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // Ids run 1, 3, 2 against member order item1, item3, item2.
            return std::make_tuple(array<A::INT8>(1, &General::item1), array<A::INT8>(3, &General::item3),
                                   objects(2, &General::item2));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class Ptz : public Y4Object {
    public:
        std::vector<uint16_t> item1;
        std::vector<uint16_t> item2;
        std::map<uint16_t, Y4String> texts;
        PortDevice port;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // texts is given two ids, 9 and 8, with MapRead::EqualCounts as its read mode.
            return std::make_tuple(array<A::UINT16>(1, &Ptz::item1), array<A::UINT16>(2, &Ptz::item2),
                                   map<MapRead::EqualCounts, true, A::UINT16, A::PATH>(9, 8, &Ptz::texts),
                                   hook(10, &Ptz::port, &writePort, &readPort));
        }
        ZORV_SETUP_ARCHIVE_FORM

    private:
        // Items 3-7 repeat the first five port values for older readers; item 10 holds the port.
        static void writePort(const Ptz& p, Y4Archive& archive);
        // readPort prefers object 10. Without it, the five port values are rebuilt from items 3-7,
        // and any missing item is set to 0.
        static void readPort(Ptz& p, Y4Archive& archive);
    };

    General general;
    Ptz ptz;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        // subKinds lets the category entry linked through BaseConfig decide which of the two parts
        // is stored.
        return std::make_tuple(subKinds(object(1, &CameraConfig::general), object(2, &CameraConfig::ptz)));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
