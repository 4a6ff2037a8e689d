/*
 * Builds the comparison key: the four numbers in decimal, joined without separators, description
 * excluded.
 */
#include "Brenlo/TableVersion.h"

namespace Zorv {

Y4String TableVersion::orderText() const {
    return Y4String::formatted(u"%d%d%d%d", static_cast<int>(major), static_cast<int>(minor),
                               static_cast<int>(reserve1), static_cast<int>(reserve2));
}

}  // namespace Zorv
