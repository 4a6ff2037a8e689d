/*
 * Describes the system settings category as three nested sections, General, Ntp and Power. Each
 * section has a fields() tuple that pairs archive item numbers and wire types with its members.
 * The outer class lists the three sections under subKinds as items 1, 2 and 3, and their archive
 * operations come from the matching lines in SetupForms.cpp.
 */
#pragma once

#include <cstdint>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 3: the system's name and time zone, time server and power settings.
class SystemConfig : public Y4Object, public BaseConfig {
public:
    // Passes 1 to BaseConfig, the same value that Version gives systemVersion by default.
    SystemConfig() : BaseConfig(1) {}

    class General : public Y4Object {
    public:
        Y4String name;
        uint32_t item2 = 0;
        // A freshly built object starts with this time zone rather than an empty one.
        Y4TimeZone timeZone{u"Europe/London", false};
        uint16_t item4 = 1;
        uint8_t item5 = 1;
        uint32_t item6 = 61;
        uint8_t item7 = 2;
        Y4String item8;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using G = General;
            // Item numbers run 1 to 8 in member order; the two strings and the time zone go out as
            // nested objects and the integers as leaves of the listed widths.
            return std::make_tuple(object(1, &G::name), leaf<A::UINT32>(2, &G::item2), object(3, &G::timeZone),
                                   leaf<A::UINT16>(4, &G::item4), leaf<A::UINT8>(5, &G::item5),
                                   leaf<A::UINT32>(6, &G::item6), leaf<A::UINT8>(7, &G::item7), object(8, &G::item8));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class Ntp : public Y4Object {
    public:
        Y4String item1;
        uint16_t item2 = 0;
        bool item3 = false;
        bool item4 = false;
        bool item5 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(object(1, &Ntp::item1), leaf<A::UINT16>(2, &Ntp::item2),
                                   leaf<A::BOOL>(3, &Ntp::item3), leaf<A::BOOL>(4, &Ntp::item4),
                                   leaf<A::BOOL>(5, &Ntp::item5));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class Power : public Y4Object {
    public:
        bool item1 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::BOOL>(1, &Power::item1));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    General general;
    Ntp ntp;
    Power power;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using S = SystemConfig;
        // The three sections are wrapped together in subKinds rather than listed as separate plain
        // entries.
        return std::make_tuple(subKinds(object(1, &S::general), object(2, &S::ntp), object(3, &S::power)));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
