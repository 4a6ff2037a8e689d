// Writes the hand-spelled item trees of the setup model's tests as seed files for the setup model's fuzz target,
// each behind the byte that picks its reader (0: the set).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Y4Common/DefaultTrees.h"

using namespace vantu::test::tree;

namespace {

// Each seed is written as folder/name.bin: one byte that picks the reader, then the encoded item
// tree.
void save(const std::string& folder, const std::string& name, uint8_t target, const std::vector<Item>& root) {
    std::ofstream out(folder + "/" + name + ".bin", std::ios::binary);
    const std::vector<uint8_t> bytes = encode(root);
    out.put(static_cast<char>(target));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // The program takes exactly one argument, the output folder, and returns 2 otherwise.
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    save(folder, "default-set", 0, {P(255), P(2, versionItems()), P(253, validValueItems())});
    // Item 255 lists categories 3, 6 and 5, with subitems 2 and 1 under 3 and 16 under 5. Paths 3,
    // 6 and 5 hold those same categories, so the listed set and the stored paths agree.
    save(folder, "set-3-6-5", 0,
         {P(255,
            {Objs(1, {{U8(1, 3), Objs(2, {{U8(1, 2)}, {U8(1, 1)}})}, {U8(1, 6)}, {U8(1, 5), Objs(2, {{U8(1, 16)}})}})}),
          P(2, versionItems()), P(253, validValueItems()), P(3, {P(2, ntpItems()), P(1, systemGeneralItems())}), P(6),
          P(5, {P(16, masterSlaveItems())})});
    // Target bytes 3, 1, 11, 2 and 8 pick the single-category readers, each fed the paths of its
    // own category.
    save(folder, "network", 3,
         {P(1, commonItems()), P(2, {Arr<int32_t>(2, {7, 8}), Arr<int32_t>(3, {11001, 11002})}), P(4, pirseItems()),
          P(13, upgradeServerItems()), P(16, masterSlaveItems()), P(14, mailItems())});
    save(folder, "system", 1, {P(1, systemGeneralItems()), P(2, ntpItems()), P(3, {Bool(1, true)})});
    save(folder, "motion", 11,
         {P(2, {U16(3, 3), U16(4, 2), Objs(9, {{Bool(1, false), Arr<int8_t>(2, {0x0c})}})}),
          P(7, {Bool(1, true), U8(2, 7)})});
    save(folder, "ptz", 2, {P(2, {U8(3, 1), U8(4, 2), Objs(8, {{U16(1, 0)}}), Arr<uint16_t>(9, {4})})});
    save(folder, "display", 8, {Arr<uint8_t>(1, {3, 17}), Arr<uint8_t>(9, {1, 3}), Arr<uint16_t>(10, {7, 500})});
    return 0;
}
