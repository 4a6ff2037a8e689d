/*
 * Answers which build the running program is and how it names itself. current() holds the one
 * process-wide identity, set() updates it field by field, and the name methods read its OEM code
 * and edition. Names come from an OEM row when one exists and from the suite's own names
 * otherwise. The OEM table is empty, so every lookup falls back. oemIdOfCode is a separate map
 * from OEM code to record id.
 */
#include "oKALService/ProductIdentity.h"

#include <span>

namespace Zorv {

namespace {

// Brand names of OEM builds: the client product's name and full name, and the server suite's name, by OEM code.
// A build without a row takes the suite's own names.
struct OemProductNames {
    int32_t oemCode;
    const char16_t* clientName;
    const char16_t* clientDisplayName;
    const char16_t* serverName;
};

constexpr std::span<const OemProductNames> kOemProductNames{};

constexpr const char16_t* kClientName = u"oBRI";
constexpr const char16_t* kServerName = u"oKAL";

constexpr const char16_t* kEditionWords[] = {u"Basic",    u"Standard", u"Interactive", u"Standard",      u"Standard",
                                             u"Standard", u"Standard", u"QBI",         u"Desktop Camera"};

const OemProductNames* oemRow(int32_t oemCode) {
    for (const auto& row : kOemProductNames) {
        if (row.oemCode == oemCode) return &row;
    }
    return nullptr;
}

}  // namespace

ProductIdentity& ProductIdentity::current() {
    // Built on the first call as OEM 0 with the client edition; ScopedProductIdentity overwrites
    // this same object.
    static ProductIdentity identity(0, kClientEdition);
    return identity;
}

bool ProductIdentity::set(int32_t newOemCode, int32_t newEdition) {
    // Each value is checked and stored on its own, so a call can change one field and still return
    // false: set(50, 3) stores edition 3 and keeps the old OEM code, while set(1003, 9) stores OEM
    // 1003 and keeps the old edition.
    bool oemValid = (newOemCode >= 0 && newOemCode <= 45) || (newOemCode >= 1000 && newOemCode <= 1007);
    if (oemValid) oemCode = newOemCode;
    if (static_cast<uint32_t>(newEdition) > 8) return false;
    edition = newEdition;
    return oemValid;
}

const char16_t* ProductIdentity::productName() const {
    const OemProductNames* row = oemRow(oemCode);
    if (edition == kClientEdition) return row && row->clientName ? row->clientName : kClientName;
    return row && row->serverName ? row->serverName : kServerName;
}

const char16_t* ProductIdentity::editionName() const {
    // The unsigned cast also pushes negative editions past 8, so edition -1 gives the empty text
    // instead of indexing before the array.
    return static_cast<uint32_t>(edition) <= 8 ? kEditionWords[edition] : u"";
}

Y4String ProductIdentity::displayName() const {
    if (edition == kClientEdition) {
        const OemProductNames* row = oemRow(oemCode);
        return row && row->clientDisplayName ? row->clientDisplayName : kClientName;
    }
    // Only edition 0 shows its edition word in the full name.
    const char16_t* word = edition == 0 ? editionName() : u"";
    // trimRight drops the blank that an empty word leaves: edition 0 reads "oKAL Basic" and
    // edition 3 reads "oKAL".
    return Y4String::formatted(u"%S %S", productName(), word).trimRight();
}

int32_t ProductIdentity::oemIdOfCode(int32_t oemCode) {
    switch (oemCode) {
        case 0:
            return 1;
        case 1:
            return 20;
        case 2:
            return 170;
        case 4:
            return 120;
        case 6:
            return 180;
        case 11:
            return 140;
        case 12:
            return 160;
        case 13:
            return 150;
        case 17:
            return 110;
        case 18:
            return 260;
        case 19:
            return 230;
        case 22:
            return 240;
        case 28:
            return 280;
        case 34:
            return 200;
        case 36:
            return 480;
        case 37:
            return 490;
        case 1000:
            return 3;
        case 1007:
            return 520;
        // Codes without a case, such as 3 or 1001, give 0.
        default:
            return 0;
    }
}

}  // namespace Zorv
