/*
 * Checks tstring against the framework's Y4String. It covers printf-style formatting, with %s for
 * UTF-16 text and %S for narrow text, and the edge cases of right and substr. It also checks that
 * null text reads as empty, that UTF-8 converts both ways, that the hash matches Y4String, how it
 * behaves as a Y4Object, and that each type can read the other's stream form.
 */
#include <gtest/gtest.h>

#include <string>

#include "MoRUGeneric/tstring_.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv::gr1 {
namespace {

TEST(tstring_Test, FormatsInTheFrameworkFlavour) {
    tstring s;
    s.format(u"%s|%S|%d", u"wide", "narrow", 42);
    EXPECT_EQ(s.str(), u"wide|narrow|42");
    // %I64d takes a 64-bit value; 1 shifted left by 40 is 1099511627776.
    s.appendFormat(u"+%I64d", static_cast<long long>(1) << 40);
    EXPECT_EQ(s.str(), u"wide|narrow|42+1099511627776");
    tstring other(u"x");
    // A tstring can be passed straight to %s.
    s.format(u"[%s]", other);
    EXPECT_EQ(s.str(), u"[x]");
}

TEST(tstring_Test, RightSubstrAndClear) {
    tstring s(u"abcdef");
    EXPECT_EQ(s.right(2).str(), u"ef");
    EXPECT_EQ(s.right(6).str(), u"abcdef");
    // A count past the length returns the whole string rather than failing.
    EXPECT_EQ(s.right(100).str(), u"abcdef");
    EXPECT_EQ(tstring().right(3).str(), u"");
    EXPECT_EQ(s.substr(1, 3).str(), u"bcd");
    EXPECT_EQ((s + tstring(u"!")).str(), u"abcdef!");
    s.clear();
    EXPECT_TRUE(s.empty());
    // clear() gives up the storage: the capacity falls back to that of a fresh empty u16string.
    EXPECT_EQ(s.str().capacity(), std::u16string().capacity());
}

TEST(tstring_Test, NullTextIsEmpty) {
    const char16_t* none = nullptr;
    tstring s(none);
    EXPECT_TRUE(s.empty());
    s = u"set";
    // Assigning a null pointer empties a string that held text.
    s = none;
    EXPECT_TRUE(s.empty());
}

TEST(tstring_Test, MultiByteRoundTrip) {
    tstring s(u"Gr\u00fc\u00dfe \U0001F600");
    std::string bytes = s.toMultiByte();
    EXPECT_EQ(bytes,
              "Gr\xc3\xbc\xc3\x9f"
              "e \xf0\x9f\x98\x80");
    tstring back;
    back.assignMultiByte(bytes);
    // The character outside the Basic Multilingual Plane is a surrogate pair in UTF-16 and four
    // bytes in UTF-8, and converting back gives equal text.
    EXPECT_EQ(back, s);
}

TEST(tstring_Test, HashesLikeY4StringAndPrintsNothing) {
    tstring s(u"Setup");
    EXPECT_EQ(s.hash(), Y4String(u"Setup").hash());
    EXPECT_EQ(tstring().hash(), 0u);
    // toString gives an empty string, so %@ with a tstring prints nothing between the brackets.
    EXPECT_EQ(s.toString(), u"");
    Y4String viaObject;
    viaObject.format(u"<%@>", &s);
    EXPECT_EQ(viaObject, u"<>");
    // clone returns a new heap object that the caller must delete.
    Y4Object* copy = s.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<tstring*>(copy)->str(), u"Setup");
    delete copy;
}

TEST(tstring_Test, StreamFormIsThatOfY4String) {
    Y4MemoryStream stream(32, true);
    tstring(u"Gr\u00fc\u00dfe").writeToStream(stream);
    Y4String(u"second").writeToStream(stream);
    stream.seek(0);
    Y4String first;
    first.readFromStream(stream);
    EXPECT_EQ(first, u"Gr\u00fc\u00dfe");
    tstring second(u"old");
    // Reading replaces the old contents. The stream holds a tstring followed by a Y4String, and
    // each is read back as the other type.
    second.readFromStream(stream);
    EXPECT_EQ(second.str(), u"second");

    Y4MemoryStream empty(32, true);
    tstring().writeToStream(empty);
    empty.seek(0);
    tstring cleared(u"x");
    // An empty string written and read back clears a target that held text.
    cleared.readFromStream(empty);
    EXPECT_TRUE(cleared.empty());
}

}  // namespace
}  // namespace Zorv::gr1
