// The install worker's tables: the archives of each program type and the comparison of folder texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/worker/InstallWorker.h"
#include "platform/host/Utf.h"

namespace {

using vantu::host::toUtf8;
using Strings = std::vector<std::string>;

// packagesToUnpack lists the archives for a program type and component mask in unpacking order.
// Zephran follows the first server package and appears once even with two server bits set. Type
// 4096 unpacks only oBRI, without JorundPrograms.
TEST(InstallWorkerUnpackTest, ServerMasksUnpackTheServiceManagerOnceAfterTheFirstServerPackage) {
    struct Case {
        int32_t type;
        Zorv::ComponentMask mask;
        Strings packages;
    };
    const std::vector<Case> cases = {
        {2, 0x2, {"JorundPrograms", "KorvaneService", "Zephran"}},
        {2, 0x6, {"JorundPrograms", "KorvaneService", "Zephran", "TessikService"}},
        {4, 0x8008, {"JorundPrograms", "VantuClient", "DorvikAgent"}},
        {128, 0xFFFFFFFF, {"JorundPrograms", "BrevinService"}},
        {4096, 0x10000, {"oBRI"}},
    };
    for (const auto& c : cases) {
        Strings got;
        for (const char16_t* p : Zorv::InstallWorker::packagesToUnpack(c.type, c.mask)) got.push_back(toUtf8(p));
        EXPECT_EQ(got, c.packages) << c.type << " " << c.mask;
    }
}

TEST(InstallWorkerFolderTest, FoldersAreComparedAsPaths) {
    // sameFolder ignores case, a trailing separator, slash direction and doubled separators. It
    // still tells apart a longer final name or a different drive.
    EXPECT_TRUE(Zorv::InstallWorker::sameFolder(u"C:\\oBRI", u"c:\\obri\\"));
    EXPECT_TRUE(Zorv::InstallWorker::sameFolder(u"C:\\Program Files\\oBRI", u"c:/program files//OBRI"));
    EXPECT_FALSE(Zorv::InstallWorker::sameFolder(u"C:\\oBRI", u"C:\\oBRI2"));
    EXPECT_FALSE(Zorv::InstallWorker::sameFolder(u"C:\\oBRI", u"D:\\oBRI"));
}

}  // namespace
