#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "Y4Foundation/Y4CrashReport.h"
#include "tests/Y4Foundation/CrashDir.h"

// The C library's allocator under its own names; this program's malloc and kin go to it, or end the process when
// the allocator must not be used.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {

std::atomic<bool> g_allocatorTaken{false};

void checkAllocator() {
    if (!g_allocatorTaken.load(std::memory_order_relaxed)) return;
    static const char message[] = "the allocator was called while a fault held it\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(86);
}

}  // namespace

extern "C" void* malloc(size_t size) {
    checkAllocator();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    checkAllocator();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
    checkAllocator();
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) {
    checkAllocator();
    __libc_free(block);
}

namespace {

using namespace Zorv;

// Faults as code inside the allocator would: from then on, any call of the allocator would wait for itself.
class FaultsInsideTheAllocator : public Y4Object {
public:
    ~FaultsInsideTheAllocator() override = default;
    __attribute__((no_sanitize("undefined"))) void fault() {
        g_allocatorTaken.store(true);
        volatile int* volatile target = nullptr;
        *target = 1;
    }
};

}  // namespace

using FaultReportAllocatorTest = CrashDirTest;

TEST_F(FaultReportAllocatorTest, AFaultThatHoldsTheAllocatorStillWritesItsWholeReport) {
    EXPECT_DEATH(
        {
            alarm(60);  // a hanging handler fails the test instead of the run
            FaultsInsideTheAllocator f;
            f.safeInvoke(&FaultsInsideTheAllocator::fault);
        },
        "");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u) << "no report: the fault path used the allocator";
    EXPECT_NE(found[0].filename().string().find("crashreportTest.Y4Thread."), std::string::npos) << found[0];
    const std::u16string text = readReport(found[0]);
    for (const char16_t* part :
         {u"Windows:  6.1.7601, SP 1.0, Product Type 1\r\nProcess:  ", u"\r\nModule:  ",
          u"\r\nException Code:  C0000005", u"\r\nWrite Address:  00000000", u"\r\nRegisters:", u"  Exception Offset"})
        EXPECT_NE(text.find(part), std::u16string::npos)
            << std::string(part, part + std::char_traits<char16_t>::length(part));
}
