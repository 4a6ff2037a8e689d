#pragma once

#include <cstdint>
#include <map>

#include "installer/shared/ComponentNames.h"
#include "installer/worker/PackageInstaller.h"

namespace Zorv {

// What of the suite is installed, and how it compares with this installer, for one program type.
class ComponentStates {
public:
    ComponentStates() = default;

    // Required components per program type (type 2 depends on the product identity's edition).
    void fillRequiredComponents();
    // The install states of the 17 packages and the mask of the installed ones.
    void queryPackageStates();
    // Overall state (0 none, 1 some, 2 all required components installed) and the lowest state.
    void evaluate();

    int32_t programType = 0;
    int32_t overallState = 0;
    ComponentMask installed = 0;
    std::map<int32_t, ComponentMask> requiredComponents;
    std::map<ComponentMask, int32_t> componentState;
    int32_t lowestState = kStateTooOld;

    // Package states, one per package bit 0x1-0x10000.
    int32_t stateOf(ComponentMask bit) const;

private:
    std::map<ComponentMask, int32_t> packageStates_;
};

// The process-wide object, made on first use.
ComponentStates& componentStates();

// Bits 0x2-0x8000 of the packages installed in an older or the same build. Always true.
bool queryInstalledServices(ComponentMask& mask);

}  // namespace Zorv
