#pragma once

#include <cstdint>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Which partner or brand a build is for (OEM code) and which product of the suite it is (edition).
class ProductIdentity {
public:
    static constexpr int32_t kClientEdition = 7;

    // Stores both values unchecked.
    ProductIdentity(int32_t oemCode, int32_t edition) : oemCode(oemCode), edition(edition) {}

    // The identity of this program.
    static ProductIdentity& current();

    // Stores a valid OEM code (0-45, 1000-1007) and a valid edition (0-8) each on its own; true when both were valid.
    bool set(int32_t oemCode, int32_t edition);

    const char16_t* productName() const;
    // The edition word, or the empty text for an edition outside 0-8.
    const char16_t* editionName() const;
    Y4String displayName() const;

    // The OEM id that product information records carry for an OEM code; 0 for codes without one.
    static int32_t oemIdOfCode(int32_t oemCode);

    int32_t oemCode;
    int32_t edition;
};

// Sets the program's identity for a scope and restores the previous one at its end.
class ScopedProductIdentity {
public:
    ScopedProductIdentity(int32_t oemCode, int32_t edition) : saved_(ProductIdentity::current()) {
        ProductIdentity::current() = ProductIdentity(oemCode, edition);
    }
    ~ScopedProductIdentity() { ProductIdentity::current() = saved_; }
    ScopedProductIdentity(const ScopedProductIdentity&) = delete;
    ScopedProductIdentity& operator=(const ScopedProductIdentity&) = delete;

private:
    ProductIdentity saved_;
};

}  // namespace Zorv
