/*
 * Records which components each program type requires and how each package is installed compared
 * with this installer's build. fillRequiredComponents and queryPackageStates must both run before
 * evaluate, which combines their results. componentStates returns the one shared instance.
 * queryInstalledServices is a separate query that keeps no state.
 */
#include "installer/worker/ComponentStates.h"

#include <algorithm>

#include "oKALService/ProductIdentity.h"
#include "platform/win/DebugApi.h"

namespace Zorv {
namespace {

// The packages in the order they are asked for.
constexpr ComponentMask kPackageOrder[] = {
    kVantu,
    kKorvaneService,
    kTessikService,
    kDurnelService,
    kVantuClient,
    kNuvarreService,
    kHelgrinService,
    kOrvathService,
    kKorvaneFailoverService,
    kTessikFailoverService,
    kTessikRedundantService,
    kDurnelFailoverService,
    kKelsapService,
    kDorvikService,
    kDorvikAgent,
    kBrevinService,
    kOBRI,
};

}  // namespace

// Keys are program types and values are the component bits that type needs. Only type 2 depends on
// the edition: edition 4 drops bit 0x2000 from 0x209E.
void ComponentStates::fillRequiredComponents() {
    requiredComponents.clear();
    const bool edition4 = ProductIdentity::current().edition == 4;
    requiredComponents[0] = 0xFFFFFFFF;
    requiredComponents[1] = 0x1;
    requiredComponents[2] = edition4 ? 0x9E : 0x209E;
    requiredComponents[4] = 0x38;
    requiredComponents[8] = 0x48;
    requiredComponents[0x10] = 0x108;
    requiredComponents[0x20] = 0x208;
    requiredComponents[0x40] = 0x408;
    requiredComponents[0x80] = 0x800;
    requiredComponents[0x100] = 0x1008;
    requiredComponents[0x200] = 0x88;
    requiredComponents[0x400] = 0x4000;
    requiredComponents[0x800] = 0x8000;
    requiredComponents[0x1000] = 0x10000;
}

void ComponentStates::queryPackageStates() {
    PackageInstaller installer(ProductIdentity::current());
    componentState.clear();
    for (ComponentMask bit : kPackageOrder) {
        int32_t state = kStateNone;
        installer.getInstallState(componentNames[componentRowOfBit(bit)], state);
        packageStates_[bit] = state;
        // Any state other than kStateNone counts as installed here, not only the older and same
        // states that queryInstalledServices accepts.
        if (state != kStateNone) installed |= bit;
    }
}

int32_t ComponentStates::stateOf(ComponentMask bit) const {
    auto it = packageStates_.find(bit);
    // A package that was never queried reports kStateNone.
    return it == packageStates_.end() ? kStateNone : it->second;
}

void ComponentStates::evaluate() {
    auto it = requiredComponents.find(programType);
    const ComponentMask required = it == requiredComponents.end() ? 0 : it->second;
    // A type without an entry requires nothing, so it counts as fully installed. Example: type 4
    // requires 0x38; with installed 0x18 the overlap is 0x18, which is neither all nor none, so
    // overallState is 1.
    if ((installed & required) == required)
        overallState = 2;
    else
        overallState = (installed & required) ? 1 : 0;
    // Walks only bits 0x1-0x8000; lowestState becomes the minimum state over the required bits
    // among them.
    for (ComponentMask bit = 0x1; bit <= 0x8000; bit <<= 1) {
        if (!(required & bit)) continue;
        componentState[bit] = stateOf(bit);
        lowestState = std::min(lowestState, componentState[bit]);
    }
}

ComponentStates& componentStates() {
    static ComponentStates states;
    return states;
}

bool queryInstalledServices(ComponentMask& mask) {
    PackageInstaller installer(ProductIdentity::current());
    mask = 0;
    // Starting at 0x2 leaves out bit 0x1. Each package that counts is logged to the debugger.
    for (ComponentMask bit = 0x2; bit <= 0x8000; bit <<= 1) {
        const char16_t* name = componentNames[componentRowOfBit(bit)];
        int32_t state = kStateNone;
        installer.getInstallState(name, state);
        if (state != kStateOlder && state != kStateSame) continue;
        mask |= bit;
        OutputDebugStringW((u"[INSTALLED] " + std::u16string(name)).c_str());
    }
    return true;
}

}  // namespace Zorv
