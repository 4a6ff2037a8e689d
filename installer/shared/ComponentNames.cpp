/*
 * Holds two name tables built from one shared list of 63 package, program, executable and service
 * names, so both tables agree row by row, and maps each single package bit to its row. The
 * uninstaller table appends four more names as rows 63 to 66. componentRowOfBit points only into
 * the first block of rows; names such as KorvaneService that come up again further down are
 * reached by row number alone.
 */
#include "installer/shared/ComponentNames.h"

namespace Zorv {

// One list feeds both tables: a name added here shifts the uninstaller's extra rows too, and a
// list longer than the array size fails to compile, while a shorter one leaves the last entries
// null.
#define VANTU_COMPONENT_ROWS                                                                                       \
    u"Tiwane", u"Vantu", u"oBRI", u"aZMR", u"Hobrell", u"JorundPrograms", u"EpsaryPrograms", u"KorvaneService",    \
        u"TessikService", u"DurnelService", u"VantuClient", u"Zephran", u"NuvarreService", u"HelgrinService",      \
        u"OrvathService", u"KorvaneFailoverService", u"TessikFailoverService", u"TessikRedundantService",          \
        u"BrevinService", u"DurnelFailoverService", u"KelsapService", u"DorvikService", u"DorvikAgent",            \
        u"DorvikFailoverService", u"Hobrell.exe", u"Tiwane.exe", u"Zephran.exe", u"Y4WindowService.exe",           \
        u"Y4UpgradeServerService.exe", u"DorvikAgentService.exe", u"DorvikAgentManager.exe", u"Y4Service",         \
        u"Y4UpdateServer", u"DorvikAgentService", u"Ruskel.vup", u"KorvaneService", u"TessikService",              \
        u"DurnelService", u"NuvarreService", u"HelgrinService", u"OrvathService", u"KorvaneFailoverService",       \
        u"TessikFailoverService", u"TessikRedundantService", u"Y4UpgradeManager", u"Y4UpgradeServerService",       \
        u"Y4UpgradeClient", u"Y4ConfTool", u"D4Uzidiv", u"DurnelFailoverService", u"KelsapService", u"aZMRLogin",  \
        u"D4UzidivChecker", u"DorvikService", u"DorvikAgentService", u"DorvikAgentManager", u"DorvikAgentSetting", \
        u"DorvikFailoverService", u"Tiwane", u"Y4ProblemReporter", u"Y4SecretKey", u"Zephran", u"aZMR2UClientChecker"

const char16_t* const componentNames[kComponentNameCount] = {VANTU_COMPONENT_ROWS};

const char16_t* const uninstallerComponentNames[kUninstallerComponentNameCount] = {
    VANTU_COMPONENT_ROWS, u"~!@#$%^&*()_+VANTUROOT", u"Server", u"Client", u"Install"};

#undef VANTU_COMPONENT_ROWS

// Takes exactly one bit; a mask of two bits, such as kVantu | kOBRI = 0x10001, matches no case and
// gives -1. Example: kDorvikAgent (0x8000) gives 22, the row of "DorvikAgent".
int componentRowOfBit(ComponentMask bit) {
    switch (bit) {
        case kVantu:
            return 1;
        case kKorvaneService:
            return 7;
        case kTessikService:
            return 8;
        case kVantuClient:
            return 10;
        case kDurnelService:
            return 9;
        case kNuvarreService:
            return 12;
        case kHelgrinService:
            return 13;
        case kOrvathService:
            return 14;
        case kKorvaneFailoverService:
            return 15;
        case kTessikFailoverService:
            return 16;
        case kTessikRedundantService:
            return 17;
        case kBrevinService:
            return 18;
        case kDurnelFailoverService:
            return 19;
        case kKelsapService:
            return 20;
        case kDorvikService:
            return 21;
        case kDorvikAgent:
            return 22;
        case kOBRI:
            return 2;
        case kDorvikFailoverService:
            return 23;
        default:
            return -1;
    }
}

}  // namespace Zorv
