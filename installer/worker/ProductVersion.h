#pragma once

#include <cstdint>
#include <string>

#include "oKALService/ProductIdentity.h"

namespace Zorv {

// The version this installer carries for its own package, chosen by the product identity.
struct ProductVersion {
    int32_t oemCode = 0;
    int32_t edition = 0;
    std::u16string version;      // major.minor.patch
    std::u16string productCode;  // three letters
    std::u16string build;        // build number and optional suffix

    static ProductVersion of(const ProductIdentity& identity);
    // The staging folder below the target folder: "Install\3.3.6(OBR3363)".
    std::u16string stagingName() const;
};

}  // namespace Zorv
