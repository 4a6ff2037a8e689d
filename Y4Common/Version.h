/*
 * Holds one version number per setup category and archives each one as a 32-bit unsigned leaf
 * under its own item number.
 */
#pragma once

#include <cstdint>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// The version number of each category. eventVersion has no item; item 5 is never written.
class Version : public Y4Object {
public:
    int32_t systemVersion = 1;
    int32_t cameraVersion = 1;
    int32_t networkVersion = 17;
    int32_t userVersion = 1;
    int32_t spareVersion = 1;
    int32_t audioVersion = 2;
    int32_t alarmOutVersion = 1;
    int32_t displayVersion = 1;
    int32_t remoteControlVersion = 1;
    int32_t eventVersion = 2;
    int32_t recordingVersion = 1;
    // The default of 2 matches the value VideoConfig passes to BaseConfig, just as systemVersion's
    // 1 and userVersion's 1 match SystemConfig and UserConfig.
    int32_t videoVersion = 2;
    int32_t audioAlarmVersion = 1;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using V = Version;
        // Entries are listed out of item order, with 2 before 1 and 13 before 12, so an entry's
        // item number comes from its first argument, not its position in the tuple.
        return std::make_tuple(leaf<A::UINT32>(2, &V::cameraVersion), leaf<A::UINT32>(1, &V::systemVersion),
                               leaf<A::UINT32>(3, &V::networkVersion), leaf<A::UINT32>(4, &V::userVersion),
                               leaf<A::UINT32>(6, &V::spareVersion), leaf<A::UINT32>(7, &V::audioVersion),
                               leaf<A::UINT32>(8, &V::alarmOutVersion), leaf<A::UINT32>(9, &V::displayVersion),
                               leaf<A::UINT32>(10, &V::remoteControlVersion), leaf<A::UINT32>(11, &V::recordingVersion),
                               leaf<A::UINT32>(13, &V::videoVersion), leaf<A::UINT32>(12, &V::audioAlarmVersion));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
