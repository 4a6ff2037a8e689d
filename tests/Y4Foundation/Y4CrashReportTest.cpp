/*
 * Exercises writeCrashReport and the guarded-call and assertion paths that reach it, checking the
 * report files written into the fixture's directory. Each test triggers one or more reports, lists
 * them with reports(), and reads each back as UTF-16 text with readReport to check the parts of
 * the file name and the sections of the text. Fault tests run the crash inside EXPECT_DEATH, so
 * the dying process writes the report and the test examines it afterwards from disk. The helper
 * classes derive from Y4Object so that safeInvoke can call a member that faults in a chosen way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4CrashReport.h"
#include "Y4Foundation/Y4String.h"
#include "platform/win/ModuleApi.h"
#include "tests/Y4Foundation/CrashDir.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

namespace {

class Faulty : public Y4Object {
public:
    ~Faulty() override = default;
    // The volatile pointer keeps the compiler from removing the store, and the sanitizer exemption
    // lets the null write reach a real memory fault instead of being caught by the
    // undefined-behaviour checker.
    __attribute__((no_sanitize("undefined"))) void writeNull() {
        volatile int* volatile target = nullptr;
        *target = 1;
    }
};

class Recursive : public Y4Object {
public:
    ~Recursive() override = default;
    void overflow() { depth = descend(1); }

    // Each call holds a 1024-byte volatile frame and adds frame[0] after the inner call returns,
    // so the recursion cannot be turned into a loop that reuses one frame; the stack runs out long
    // before n reaches limit.
    static int descend(int n) {
        volatile char frame[1024];
        frame[0] = static_cast<char>(n);
        return n < limit ? descend(n + 1) + frame[0] : n;
    }
    int depth = 0;
    // Volatile so the compiler cannot see the bound and shorten or fold the recursion.
    static inline volatile int limit = 1 << 30;
};

class FaultsInsideTheTimeZoneLock : public Y4Object {
public:
    ~FaultsInsideTheTimeZoneLock() override = default;
    // The C library writes the result while it holds its time-zone lock.
    void convert() {
        time_t now = time(nullptr);
        localtime_r(&now, static_cast<struct tm*>(target));
    }
    // Left null, so localtime_r writes its result through a null pointer and faults inside the C
    // library.
    static inline void* volatile target = nullptr;
};

bool contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

}  // namespace

using Y4CrashReportTest = CrashDirTest;

TEST_F(Y4CrashReportTest, NameHoldsProgramCleanedReasonTimeAndCounter) {
    writeCrashReport(nullptr, u"C:\\a/b*?\"<>|");
    writeCrashReport(nullptr, u"Y4Mutex(12)");
    auto found = reports();
    ASSERT_EQ(found.size(), 2u);
    std::sort(found.begin(), found.end());
    std::smatch m;
    std::string first = found[0].filename().string();
    std::string second = found[1].filename().string();
    // Groups: cleaned reason, a 14-digit local time stamp, and the counter that follows it.
    std::regex pattern(R"(^Y4FoundationTest\.(.*)\.(\d{14})_(\d+)\.dmz$)");
    ASSERT_TRUE(std::regex_match(first, m, pattern)) << first;
    EXPECT_EQ(m[1], "C__a_b______");
    int n = std::stoi(m[3]);
    ASSERT_TRUE(std::regex_match(second, m, pattern)) << second;
    EXPECT_EQ(m[1], "Y4Mutex(12)");
    // Sorting puts the "C__" name first, so the second report's counter is exactly one more than
    // the first's.
    EXPECT_EQ(std::stoi(m[3]), n + 1);
}

TEST_F(Y4CrashReportTest, ReportWithoutRecordHasWindowsProcessAndCallStack) {
    // A null record and a null reason: the report has only the Windows, process and call-stack
    // parts, and no exception or register sections.
    writeCrashReport(nullptr, nullptr);
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    std::u16string text = readReport(found[0]);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), u'\0') << "the text ends in a zero unit";
    EXPECT_EQ(text.rfind(u"Windows:  6.1.7601, SP 1.0, Product Type 1\r\n", 0), 0u) << "the default version record";
    EXPECT_TRUE(contains(text, u"\r\nProcess:  "));
    EXPECT_TRUE(contains(text, u"Y4FoundationTest"));
    EXPECT_TRUE(contains(text, u"\r\nCall Stack:\r\n"));
    EXPECT_FALSE(contains(text, u"Exception"));
    EXPECT_FALSE(contains(text, u"Registers"));
}

// Host settings under "windows" feed the version line, and the overridden module file name
// supplies both the Process line and the program part of the file name.
TEST_F(Y4CrashReportTest, HostVersionAndWindowsProgramPath) {
    vantu::test::TestHost host;
    for (auto [key, value] : {std::pair{"major", "10"},
                              {"minor", "0"},
                              {"build", "19045"},
                              {"sp_major", "2"},
                              {"sp_minor", "1"},
                              {"product_type", "3"}})
        host.setSetting("windows", key, value);
    vantu::win::overrideModuleFileName(u"C:\\Program Files\\App\\Install.exe");
    writeCrashReport(nullptr, u"r");
    // An empty name drops the override, so later tests see the real program name again.
    vantu::win::overrideModuleFileName(u"");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].filename().string().rfind("Install.exe.r.", 0), 0u) << found[0];
    std::u16string text = readReport(found[0]);
    EXPECT_EQ(
        text.rfind(u"Windows:  10.0.19045, SP 2.1, Product Type 3\r\nProcess:  C:\\Program Files\\App\\Install.exe\r\n",
                   0),
        0u);
}

// The guarded fault ends the child process that EXPECT_DEATH starts; its report file stays in the
// directory for the parent to check.
TEST_F(Y4CrashReportTest, GuardedFaultWritesReportAndEndsTheProcess) {
    EXPECT_DEATH(
        {
            Faulty f;
            f.safeInvoke(&Faulty::writeNull);
        },
        "");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    // For a fault caught by safeInvoke the reason part of the name is Y4Thread.
    EXPECT_NE(found[0].filename().string().find(".Y4Thread."), std::string::npos);
    std::u16string text = readReport(found[0]);
    EXPECT_TRUE(contains(text, u"\r\nModule:  ")) << "the fault lies in the test program";
    EXPECT_TRUE(contains(text, u"\r\nDate Modified:  "));
    EXPECT_TRUE(contains(text, u"\r\nException Code:  C0000005"));
    EXPECT_TRUE(contains(text, u"\r\nWrite Address:  00000000"));
    EXPECT_TRUE(contains(text, u"\r\nInstruction:  "));
    EXPECT_TRUE(contains(text, u"\r\nRegisters:"));
    EXPECT_TRUE(contains(text, u"  Exception Offset"));
}

// Running out of stack is reported under the same access-violation code as the null write.
TEST_F(Y4CrashReportTest, StackOverflowStillWritesItsReport) {
    EXPECT_DEATH(
        {
            Recursive r;
            r.safeInvoke(&Recursive::overflow);
        },
        "");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(contains(readReport(found[0]), u"\r\nException Code:  C0000005"));
}

TEST_F(Y4CrashReportTest, FailedAssertionReportsAndEnds) {
    Y4ASSERT(1 + 1 == 2, u"never");
    // Sends the assertion message to standard error, where EXPECT_DEATH matches it; the earlier
    // true assertion must do nothing.
    setenv("VANTU_DEBUG", "1", 1);  // debugger output to standard error
    EXPECT_DEATH(Y4ASSERT(1 + 1 == 3, u"bad sum"),
                 R"(Y4ASSERT\(1 \+ 1 == 3, bad sum\) - Y4CrashReportTest_FailedAssertionReportsAndEnds_Test::TestBody )"
                 R"(\(Y4CrashReportTest\.cpp,[0-9]+\))");
    unsetenv("VANTU_DEBUG");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    // The whole assertion message, expression and text followed by " - ", becomes the reason in
    // the file name.
    EXPECT_NE(found[0].filename().string().find(".Y4ASSERT(1 + 1 == 3, bad sum) - "), std::string::npos);
}

// y4FunctionName drops the return type, the static keyword and the parameter list, but keeps
// template arguments that belong to the qualified name.
TEST(Y4AssertTest, FunctionNames) {
    EXPECT_EQ(y4FunctionName("static int Zorv::Y4Time::daysInMonth(int, int)"), u"Zorv::Y4Time::daysInMonth");
    EXPECT_EQ(y4FunctionName("void Zorv::DBAgent::startup()"), u"Zorv::DBAgent::startup");
    EXPECT_EQ(y4FunctionName("std::map<int, int> Zorv::A<B>::f(std::pair<int, int>)"), u"Zorv::A<B>::f");
    EXPECT_EQ(y4FunctionName("main"), u"main");
}

// The report must still be written when the faulting thread holds the C library's time-zone lock.
TEST_F(Y4CrashReportTest, FaultHoldingTheTimeZoneLockStillWritesItsReport) {
    EXPECT_DEATH(
        {
            alarm(60);  // a hanging handler fails the test instead of the run
            FaultsInsideTheTimeZoneLock f;
            f.safeInvoke(&FaultsInsideTheTimeZoneLock::convert);
        },
        "");
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(contains(readReport(found[0]), u"\r\nException Code:  C0000005"));
}

// Three seconds times 200 counters gives 600 links to the victim file, covering every name this
// report could take. The report must not write through any link, and exactly one real file must
// appear.
TEST_F(Y4CrashReportTest, APlantedLinkIsNeverFollowed) {
    std::string victim = dir + "/victim.txt";
    std::ofstream(victim) << "keep";
    // Links at every name the next report can take, for this second and the next few.
    std::vector<std::filesystem::path> planted;
    time_t now = time(nullptr);
    for (int s = 0; s < 3; ++s) {
        time_t when = now + s;
        struct tm t {};
        localtime_r(&when, &t);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &t);
        for (int n = 0; n < 200; ++n) {
            auto link = std::filesystem::path(dir) /
                        ("Y4FoundationTest.planted." + std::string(stamp) + "_" + std::to_string(n) + ".dmz");
            std::filesystem::create_symlink(victim, link);
            planted.push_back(link);
        }
    }
    writeCrashReport(nullptr, u"planted");
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");
    // Links are skipped here; only the report actually written is counted and checked.
    int written = 0;
    for (const auto& p : reports())
        if (!std::filesystem::is_symlink(p)) {
            ++written;
            EXPECT_TRUE(readReport(p).rfind(u"Windows:", 0) == 0);
        }
    EXPECT_EQ(written, 1);
}

// A reason of 400 'r' followed by "énd" is too long for a file name, so the name is shortened to
// at most 255 bytes while the text keeps every unit.
TEST_F(Y4CrashReportTest, ALongReasonIsShortenedInTheNameAndKeptWholeInTheText) {
    std::u16string reason(400, u'r');
    reason += u"\u00e9nd";
    writeCrashReport(nullptr, reason.c_str());
    auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LE(found[0].filename().string().size(), 255u);
    EXPECT_NE(found[0].filename().string().find(".rrrr"), std::string::npos);
    EXPECT_TRUE(contains(readReport(found[0]), (u"\r\nReason:  " + reason).c_str()));
}

TEST_F(Y4CrashReportTest, AReasonOutsideTheBasicPlaneIsShortenedByTheBytesItsNameHolds) {
    // In the system's 8-bit form each unit of a surrogate pair takes three bytes: six for the character.
    std::u16string reason;
    // 100 such characters take 600 bytes in the 8-bit form, more than a 255-byte name can hold.
    for (int i = 0; i < 100; ++i) reason += u"\U0001F600";
    writeCrashReport(nullptr, reason.c_str());
    auto found = reports();
    ASSERT_EQ(found.size(), 1u) << "the name must fit";
    const std::string name = found[0].filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_NE(name.find("\xED\xA0\xBD\xED\xB8\x80"), std::string::npos) << "U+1F600 as two three-byte units";
    EXPECT_TRUE(contains(readReport(found[0]), (u"\r\nReason:  " + reason).c_str()));
}

// Eight threads report the same reason at once; each must get a file of its own, with no
// overwrites.
TEST_F(Y4CrashReportTest, ConcurrentReportsGetDistinctFiles) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) writers.emplace_back([] { writeCrashReport(nullptr, u"same"); });
    for (auto& w : writers) w.join();
    EXPECT_EQ(reports().size(), 8u);
}
