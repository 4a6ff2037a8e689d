/*
 * Maps a product identity to the version, code and build this installer carries, and formats the
 * staging folder name from them. The edition picks the row, and OEM code 11 changes only the
 * version.
 */
#include "installer/worker/ProductVersion.h"

namespace Zorv {

ProductVersion ProductVersion::of(const ProductIdentity& identity) {
    struct Row {
        const char16_t* version;
        const char16_t* code;
        const char16_t* build;
    };
    // Edition 0, edition 7 and every other edition each have one row.
    const bool oem11 = identity.oemCode == 11;
    Row row;
    if (identity.edition == 0)
        row = {oem11 ? u"2.0.0" : u"2.1.0", u"OKB", u"2101BETA"};
    else if (identity.edition == 7)
        row = {oem11 ? u"5.0.0" : u"3.3.6", u"OBR", u"3363"};
    else
        row = {oem11 ? u"2.1.0" : u"2.0.0", u"OKS", u"2004BETA"};
    ProductVersion v;
    v.oemCode = identity.oemCode;
    v.edition = identity.edition;
    v.version = row.version;
    v.productCode = row.code;
    v.build = row.build;
    return v;
}

std::u16string ProductVersion::stagingName() const {
    // For example, edition 0 with OEM code 3 gives "Install\2.1.0(OKB2101BETA)".
    return u"Install\\" + version + u"(" + productCode + build + u")";
}

}  // namespace Zorv
