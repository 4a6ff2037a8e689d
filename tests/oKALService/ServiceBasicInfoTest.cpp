/*
 * Checks the fixed rows of the service table and the shared name constants, including details that
 * are easy to lose when editing them, such as trailing spaces, shared files and the gap in service
 * types.
 */
#include <gtest/gtest.h>

#include "oKALService/ServerSuiteConstants.h"
#include "oKALService/ServiceBasicInfo.h"

using namespace Zorv;

TEST(ServiceBasicInfoTest, FactsThatAreEasyToSmoothAway) {
    ASSERT_EQ(serviceBasicInfoTable(), serviceBasicInfos);
    const ServiceBasicInfo* rows = serviceBasicInfos;
    // Rows 0 to 15 carry their own index as service type, but row 16 holds type 17, so no row has
    // type 16.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(i, rows[i].serviceType);
    EXPECT_EQ(17, rows[16].serviceType);
    EXPECT_EQ(Y4String(u"KorvaneServiceRegistry.dat"), rows[1].configFile);
    EXPECT_EQ(Y4String(u"Korvane Service"), rows[1].displayText());
    EXPECT_EQ(rows[1].keyFile, rows[2].keyFile);
    EXPECT_EQ(rows[1].configFile, rows[2].configFile);
    EXPECT_EQ(Y4String(u"Please enter Service Name."), rows[0].displayText());
    EXPECT_EQ(rows[0].displayText(), rows[9].displayText());
    EXPECT_EQ(0, rows[9].startOrder);
    // Only rows 4, 8 and 16 are failover services.
    for (int i = 0; i < kServiceBasicInfoCount; ++i) EXPECT_EQ(i == 4 || i == 8 || i == 16, rows[i].failover) << i;
    EXPECT_EQ(Y4String(u"durnelserviceKey.dat"), rows[7].keyFile);
    EXPECT_EQ(Y4String(u"ostrelserviceKey.dat"), rows[10].keyFile);
    EXPECT_EQ(Y4String(u"GlimberServiceconfig.conf"), rows[9].configFile);
}

TEST(ServiceBasicInfoTest, SharedConstants) {
    // The trailing spaces are part of the expected names.
    EXPECT_EQ(Y4String(u"TessikService  "), tessikServiceName);
    EXPECT_EQ(Y4String(u"OrvathService  "), orvathServiceName);
    EXPECT_EQ(Y4String(u"DurnelService "), durnelServiceName);
    EXPECT_EQ(Y4String(u"\\"), pathSeparator);
    EXPECT_EQ(Y4String(u"io.qamp.velters"), databaseKeyConstant);
}
