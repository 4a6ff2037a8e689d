/*
 * Checks Y4Object::safeInvoke, which runs a member function and returns true when it returns
 * normally. When the function throws, safeInvoke writes one crash report, routes the exception by
 * kind to one of four overridable handlers, and returns false. Recorder overrides every handler to
 * store what it saw. Defaults keeps the default handlers and shows that each one ends the process
 * with a message naming the handler. The root object's defaults and the text and copies of the
 * exception types are also checked.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"
#include "tests/Y4Foundation/CrashDir.h"

using namespace Zorv;

namespace {

// Records which handler ran instead of ending the process.
class Recorder : public Y4Object {
public:
    ~Recorder() override = default;

    void returns() { ran = true; }
    void throwsRange() { throw Y4RangeException(u"Y4String::at()", {0, 4, 9}); }
    // A thrown Y4String is a Y4Object, so it goes to onObjectThrown.
    void throwsString() { throw Y4String(u"thrown text"); }
    void throwsStd() { throw std::out_of_range("out"); }
    // An int matches none of the typed handlers.
    void throwsInt() { throw 42; }

    // Each handler overwrites seen with a prefix naming itself, so a row shows which handler ran.
    void onException(const Y4Exception& e) override { seen = u"exception " + e.toString(); }
    void onObjectThrown(const Y4Object& o) override { seen = u"object " + o.toString(); }
    void onStdException(const std::exception& e) override { seen = Y4String::formatted(u"std %s", e.what()); }
    void onUnknownException() override { seen = u"unknown"; }

    bool ran = false;
    Y4String seen;
};

// Keeps the default handlers.
class Defaults : public Y4Object {
public:
    ~Defaults() override = default;
    void throwsRange() { throw Y4RangeException(u"Y4String::at()", {0, 4, 9}); }
    void throwsString() { throw Y4String(u"thrown text"); }
    void throwsStd() { throw std::runtime_error("boom"); }
    void throwsInt() { throw 42; }
};

class Bare : public Y4Object {
public:
    ~Bare() override = default;
};

}  // namespace

using Y4ObjectTest = CrashDirTest;

TEST_F(Y4ObjectTest, SafeInvokeRoutesEveryKindToItsHandler) {
    Recorder r;
    EXPECT_TRUE(r.safeInvoke(&Recorder::returns));
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(reports().empty()) << "a normal return writes no report";

    struct {
        void (Recorder::*method)();
        const char16_t* seen;
    } rows[] = {
        {&Recorder::throwsRange, u"exception \"Y4String::at()\", 9 in [0, 4]"},
        {&Recorder::throwsString, u"object thrown text"},
        {&Recorder::throwsStd, u"std out"},
        {&Recorder::throwsInt, u"unknown"},
    };
    for (const auto& row : rows) {
        // Cleared so that a stale value from the previous row cannot make the row pass.
        r.seen.clear();
        EXPECT_FALSE(r.safeInvoke(row.method));
        EXPECT_EQ(r.seen, row.seen);
    }
    auto found = reports();
    ASSERT_EQ(found.size(), 4u) << "every exception writes one report first";
    std::u16string text = readReport(found[0]);
    EXPECT_EQ(text.substr(0, 9), u"Windows: ");
    EXPECT_NE(text.find(u"Exception Code:  E06D7363"), std::u16string::npos);
    EXPECT_NE(found[0].filename().string().find(".Y4Thread."), std::string::npos);
}

TEST_F(Y4ObjectTest, DefaultHandlersEndTheProcess) {
    Defaults d;
    // The message patterns are regular expressions, which is why the parentheses and brackets are
    // escaped.
    EXPECT_DEATH(d.safeInvoke(&Defaults::throwsRange), "onException: \"Y4String::at\\(\\)\", 9 in \\[0, 4\\]");
    EXPECT_DEATH(d.safeInvoke(&Defaults::throwsString), "onObjectThrown: thrown text");
    EXPECT_DEATH(d.safeInvoke(&Defaults::throwsStd), "onStdException: boom");
    EXPECT_DEATH(d.safeInvoke(&Defaults::throwsInt), "onUnknownException");
}

TEST(Y4ObjectDefaults, SlotsOfTheRoot) {
    Bare b;
    // The root object returns no clone, a hash of 0 and empty text.
    EXPECT_EQ(b.clone(), nullptr);
    EXPECT_EQ(b.hash(), 0u);
    EXPECT_TRUE(b.toString().isEmpty());
}

TEST(Y4ExceptionTest, ToStringFormats) {
    EXPECT_EQ(Y4Exception(u"Y4Archive::findItem()", 7).toString(), u"\"Y4Archive::findItem()\", 7, 0x0");
    EXPECT_EQ(Y4BadCastException(u"Y4String::toInt32()").toString(), u"\"Y4String::toInt32()\", 0, 0x0");
    try {
        // at(9) on five characters fails with range [0, 4] and value 9, and toString prints the
        // range in place of the code.
        Y4String(u"abcde").at(9);
        FAIL();
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.toString(), u"\"Y4String::at()\", 9 in [0, 4]");
    }
    EXPECT_EQ(Y4BadAllocException(u"Y4MemoryStream::init()", 4096).toString(),
              u"\"Y4MemoryStream::init()\", allocSize=4096");
}

TEST(Y4ExceptionTest, CopiesKeepTheirFields) {
    Y4RangeException original(u"MemoryStream", {0, 31, 40});
    Y4RangeException copy = original;
    EXPECT_EQ(copy.where(), u"MemoryStream");
    EXPECT_EQ(copy.code(), 0);
    // The copy keeps the range, not only the base fields.
    EXPECT_EQ(copy.range().value, 40);
    EXPECT_EQ(copy.toString(), original.toString());
    Y4BadAllocException alloc(u"x", 12);
    Y4BadAllocException allocCopy = alloc;
    EXPECT_EQ(allocCopy.allocSize(), 12u);
}
