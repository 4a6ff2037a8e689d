// Writes seed files for the setup file and old configuration fuzz targets from the hand-spelled item trees of the
// setup model's tests: a setup file of a KorvaneService setup and one with no categories (argument 1), and old
// configuration files with both port forms, one form and none (argument 2).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Y4Common/DefaultTrees.h"

using namespace vantu::test::tree;

namespace {

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string setupFolder = argv[1], oldFolder = argv[2];
    const std::vector<Item> lan = {
        Objs(1, {{U32(1, 0), Str(2, "10.0.0.5"), Str(3, "10.0.0.1"), Str(4, "255.0.0.0"), Str(5, ""), Str(6, ""),
                  Objs(7, {Str(0, "10.0.0.2").children}), Bool(8, false), Bool(9, false), Str(10, "lan"),
                  Bool(11, false), Str(12, ""), U16(13, 0), U8(14, 0)}}),
        Arr<int32_t>(2, {7, 8, 9, 10}), Arr<int32_t>(3, {12000, 11002, 11004, 11003})};
    save(setupFolder + "/korvane-service.bin",
         setupFile({P(1, korvaneItems(1, "Korvane Service")), P(2, versionItems()),
                    P(3, {P(1, systemGeneralItems()), P(2, ntpItems())}),
                    P(5, {P(1, commonItems()), P(2, lan), P(4, pirseItems()), P(13, upgradeServerItems()),
                          P(16, masterSlaveItems()), P(14, mailItems())})}));
    save(setupFolder + "/no-categories.bin", setupFile({P(1, korvaneItems()), P(2, versionItems())}));

    save(oldFolder + "/both-forms.bin",
         encode({P(1, {I16(1, 12000), U16(6, 12001), Str(2, "0.0.0.0"), I16(3, 11001), U16(7, 11001), Bool(4, false),
                       Bool(5, false), Str(8, ""), U16(9, 10011), Str(10, ""), U16(11, 10011)})}));
    save(oldFolder + "/int16-only.bin", encode({P(1, {I16(1, -25536), I16(3, 5)})}));
    save(oldFolder + "/no-port.bin", encode({P(1, {Str(2, "10.1.1.1")})}));
    return 0;
}
