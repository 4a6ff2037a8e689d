/*
 * Describes the archive form of audio settings: a 16-bit value, a list of inputs and a list of
 * outputs. Each input holds a byte, two 32-bit values and a signed byte array. Each output holds a
 * byte and a 32-bit value.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 8: audio inputs and outputs.
class AudioConfig : public Y4Object, public BaseConfig {
public:
    // The default version is 2, where the other categories in this set start at 1.
    AudioConfig() : BaseConfig(2) {}

    class AudioIn : public Y4Object {
    public:
        uint8_t item1 = 0;
        uint32_t item2 = 0, item3 = 0;
        std::vector<int8_t> item4;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // item4 is stored with array under id 4, as a run of signed bytes rather than a list
            // of objects.
            return std::make_tuple(leaf<A::UINT8>(1, &AudioIn::item1), leaf<A::UINT32>(2, &AudioIn::item2),
                                   leaf<A::UINT32>(3, &AudioIn::item3), array<A::INT8>(4, &AudioIn::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class AudioOut : public Y4Object {
    public:
        uint8_t item1 = 0;
        uint32_t item2 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT8>(1, &AudioOut::item1), leaf<A::UINT32>(2, &AudioOut::item2));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    uint16_t item1 = 0;
    std::vector<AudioIn> audioIns;
    std::vector<AudioOut> audioOuts;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        // Ids 1-3 follow member order here.
        return std::make_tuple(leaf<A::UINT16>(1, &AudioConfig::item1), objects(2, &AudioConfig::audioIns),
                               objects(3, &AudioConfig::audioOuts));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
