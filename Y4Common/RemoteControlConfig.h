/*
 * Holds the remote control category: one byte setting as item 1 and the port settings as nested
 * object item 2, written in that order through the generic field walker; an absent item 1 keeps
 * its value.
 */
#pragma once

#include <cstdint>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/PortDevice.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 11: the remote control's port.
class RemoteControlConfig : public Y4Object, public BaseConfig {
public:
    RemoteControlConfig() : BaseConfig(1) {}

    uint8_t item1 = 0;
    PortDevice port;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        return std::make_tuple(leaf<A::UINT8>(1, &RemoteControlConfig::item1), object(2, &RemoteControlConfig::port));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
