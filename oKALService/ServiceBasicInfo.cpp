/*
 * Holds the catalogue of the suite's services, one ServiceBasicInfo per service with its file
 * names, codes, start order and failover flag. serviceBasicInfoTable builds the rows once and
 * returns a pointer to the first one. serviceBasicInfos caches that pointer during start-up.
 * displayText turns a row's text id into its name through the default translation table.
 */
#include "oKALService/ServiceBasicInfo.h"

#include <vector>

#include "texts/TextTables.h"

namespace Zorv {

// Copies every argument into its field and checks none of them; textId is range-checked only
// later, by displayText.
ServiceBasicInfo::ServiceBasicInfo(int32_t textId, int32_t serviceType, int32_t firstCode, int32_t secondCode,
                                   const Y4String& keyFile, const Y4String& configFile, const Y4String& executable,
                                   int32_t startOrder, bool failover)
    : textId(textId),
      serviceType(serviceType),
      firstCode(firstCode),
      secondCode(secondCode),
      keyFile(keyFile),
      configFile(configFile),
      executable(executable),
      startOrder(startOrder),
      failover(failover) {}

ServiceBasicInfo::~ServiceBasicInfo() = default;

Y4String ServiceBasicInfo::displayText() const {
    // Ids outside the translation table give an empty string instead of reading past its end.
    if (textId < 0 || textId >= kTextCount) return {};
    return Y4String(textTable(0)[textId]);
}

// The function-local static is built on the first call. The language makes that happen once even
// with concurrent callers, and the vector lives until exit, so the returned pointer stays valid.
const ServiceBasicInfo* serviceBasicInfoTable() {
    // UTF-16 literals only: nothing here needs the string-conversion lock during static initialisation. Row 16 has
    // service type 17; the letter case of the file names is the services' own.
    static const std::vector<ServiceBasicInfo> rows = {
        {904, 0, 0, 0, u"", u"", u"", 0, false},
        {686, 1, 1, 2, u"korvaneServiceKey.dat", u"KorvaneServiceRegistry.dat", u"KorvaneService.exe", 20, false},
        {2533, 2, 20, 21, u"korvaneServiceKey.dat", u"KorvaneServiceRegistry.dat", u"KorvaneFailoverService.exe", 20,
         false},
        {1298, 3, 101, 104, u"tessikServiceKey.dat", u"TessikServiceConfig.conf", u"TessikService.exe", 30, false},
        {2509, 4, 111, 113, u"tessikFailoverServiceKey.dat", u"TessikFailoverServiceConfig.conf",
         u"TessikFailoverService.exe", 70, true},
        {794, 5, 401, 403, u"helgrinServiceKey.dat", u"HelgrinServiceConfig.conf", u"HelgrinService.exe", 50, false},
        {1436, 6, 201, 202, u"orvathServiceKey.dat", u"OrvathServiceConfig.conf", u"OrvathService.exe", 60, false},
        {1116, 7, 301, 303, u"durnelserviceKey.dat", u"DurnelServiceConfig.conf", u"DurnelService.exe", 40, false},
        {2696, 8, 311, 313, u"durnelfailoverserviceKey.dat", u"DurnelFailoverServiceConfig.conf",
         u"DurnelFailoverService.exe", 40, true},
        {904, 9, 501, 502, u"glimberserviceKey.dat", u"GlimberServiceconfig.conf", u"GlimberService.exe", 0, false},
        {2703, 10, 601, 602, u"ostrelserviceKey.dat", u"OstrelServiceConfig.conf", u"OstrelService.exe", 100, false},
        {2194, 11, 10, 11, u"nuvarreServiceKey.dat", u"NuvarreServiceRegistry.dat", u"NuvarreService.exe", 20, false},
        {2510, 12, 121, 123, u"tessikRedundantServiceKey.dat", u"TessikRedundantServiceConfig.conf",
         u"TessikRedundantService.exe", 80, false},
        {2661, 13, 701, 702, u"kelsapServiceKey.dat", u"KelsapServiceConfig.conf", u"KelsapService.exe", 90, false},
        {2831, 14, 801, 802, u"orvathRelayServiceKey.dat", u"OrvathRelayServiceConfig.conf", u"OrvathRelayService.exe",
         110, false},
        {2892, 15, 901, 902, u"dorvikServiceKey.dat", u"DorvikServiceConfig.conf", u"DorvikService.exe", 120, false},
        {3620, 17, 911, 912, u"dorvikFailoverServiceKey.dat", u"DorvikFailoverServiceConfig.conf",
         u"DorvikFailoverService.exe", 120, true},
    };
    // The vector is never changed after construction, so callers read its 17 rows, index 0 through
    // kServiceBasicInfoCount - 1, from this pointer. The index equals serviceType only up to 15:
    // type 17 sits at index 16 and type 16 has no row. Failover is set on the rows at indexes 4, 8
    // and 16.
    return rows.data();
}

// Set during this file's dynamic initialisation. A static initialiser in another file that runs
// earlier sees a null pointer, while serviceBasicInfoTable() works at any time.
const ServiceBasicInfo* serviceBasicInfos = serviceBasicInfoTable();

}  // namespace Zorv
