#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fault/Fault.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using vantu::fault::NewFile;

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FaultTest, ANewFileIsNeverOneThatExistsNorALinksTarget) {
    vantu::test::TemporaryFolder folder("vantu-fault");
    const std::string path = folder.path() + "/report.dmz";
    {
        NewFile file;
        ASSERT_EQ(file.create(path.c_str()), NewFile::Result::created);
        EXPECT_TRUE(file.write("abc", 3));
        EXPECT_TRUE(file.write("", 0));
    }
    EXPECT_EQ(contentOf(path), "abc");
    NewFile again;
    EXPECT_EQ(again.create(path.c_str()), NewFile::Result::exists);
    EXPECT_FALSE(again.write("x", 1));
    EXPECT_EQ(contentOf(path), "abc");

    // A link planted at the name counts as taken, dangling or not, and its target stays untouched.
    const std::string target = folder.path() + "/target", planted = folder.path() + "/planted.dmz";
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    NewFile linked;
    EXPECT_EQ(linked.create(planted.c_str()), NewFile::Result::exists);
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    EXPECT_EQ(NewFile().create((folder.path() + "/missing/report.dmz").c_str()), NewFile::Result::failed);
}

__attribute__((noinline)) int captureHere(void** frames, void*& returnAddress) {
    int n = vantu::fault::captureStack(frames, 64);
    returnAddress = __builtin_return_address(0);
    return n;
}

TEST(FaultTest, StackMemoryAndModulesOfAddresses) {
    void* frames[64];
    void* returnAddress = nullptr;
    int n = captureHere(frames, returnAddress);
    // The stack starts near the caller: its caller's return address is among the first frames (instrumented builds
    // may put a frame of their own before it).
    ASSERT_GE(n, 2);
    EXPECT_NE(std::find(frames, frames + std::min(n, 4), returnAddress), frames + std::min(n, 4));

    const uint64_t value = 0x1122334455667788;
    uint64_t copy = 0;
    EXPECT_TRUE(vantu::fault::readMemory(reinterpret_cast<uintptr_t>(&value), &copy, sizeof copy));
    EXPECT_EQ(copy, value);
    EXPECT_FALSE(vantu::fault::readMemory(0, &copy, sizeof copy));
    EXPECT_FALSE(vantu::fault::readMemory(8, &copy, sizeof copy));

    // The program itself is named by its full path.
    char program[vantu::fault::kMaxPath], module[vantu::fault::kMaxPath];
    ASSERT_TRUE(vantu::fault::executablePath(program, sizeof program));
    uintptr_t base = 0;
    ASSERT_TRUE(vantu::fault::moduleOf(reinterpret_cast<uintptr_t>(frames[0]), module, sizeof module, base));
    EXPECT_STREQ(module, program);
    EXPECT_NE(base, 0u);
    EXPECT_LE(base, reinterpret_cast<uintptr_t>(frames[0]));
    EXPECT_FALSE(vantu::fault::moduleOf(0, module, sizeof module, base));

    // Without a fault's processor state there are no registers.
    vantu::fault::Register registers[4];
    EXPECT_EQ(vantu::fault::registersOf(nullptr, registers, 4), 0u);
}

}  // namespace
