// The serialized forms of strings and exceptions.
#include <gtest/gtest.h>

#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"

using namespace Zorv;

namespace {

// Copies only the written bytes, up to the size, not the whole capacity.
std::vector<uint8_t> bytesOf(const Y4MemoryStream& s) { return {s.buffer(), s.buffer() + s.size()}; }

}  // namespace

TEST(Y4SerializedFormsTest, StringStreamFormIsLengthThenEachUnitAlone) {
    Y4MemoryStream stream(32, true);
    Y4String(u"\u00e9\U0001F600").writeToStream(stream);
    // The two strings are written back to back, so each must carry its own length for the reads
    // below to split them.
    Y4String().writeToStream(stream);
    const std::vector<uint8_t> expected = {0x08, 0x00, 0xC3, 0xA9, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0x00, 0x00};
    EXPECT_EQ(bytesOf(stream), expected);

    stream.seek(0);
    Y4String first(u"old"), second(u"old");
    // Reading replaces the existing text, even when the text read is empty.
    first.readFromStream(stream);
    second.readFromStream(stream);
    EXPECT_EQ(first, u"\u00e9\U0001F600");
    EXPECT_TRUE(second.isEmpty());
}

TEST(Y4SerializedFormsTest, DamagedStreamTextReadsEmpty) {
    const uint8_t damaged[] = {0x03, 0x00, 'a', 0xFF, 'b'};
    Y4MemoryStream stream(32, true);
    stream.write(damaged, sizeof(damaged));
    stream.seek(0);
    Y4String s(u"old");
    // A byte the decoder rejects makes the whole string empty rather than a partial "ab", and the
    // old text is dropped.
    s.readFromStream(stream);
    EXPECT_TRUE(s.isEmpty());
}

TEST(Y4SerializedFormsTest, StringArchiveForm) {
    Y4MemoryStream stream(32, true);
    Y4Archive archive;
    archive.open(stream, true);
    archive.writeObject(1, Y4String(u"Camera \U0001F600"));
    archive.writeObject(2, Y4String());
    archive.addPath(3);  // a PATH without item 1
    archive.leavePath();

    stream.seek(0);
    Y4Archive reader;
    reader.open(stream, false);
    Y4String text, empty(u"x"), absent(u"x");
    EXPECT_TRUE(reader.readObject(1, text));
    EXPECT_EQ(text, u"Camera \U0001F600");
    EXPECT_TRUE(reader.readObject(2, empty));
    EXPECT_TRUE(empty.isEmpty());
    // Empty text and a path that lacks item 1 both read successfully as empty.
    EXPECT_TRUE(reader.readObject(3, absent));
    EXPECT_TRUE(absent.isEmpty());

    // The empty text writes only item 1, holding 0.
    reader.pathInto(2);
    uint16_t length = 99;
    EXPECT_TRUE(reader.readUInt16(1, length));
    EXPECT_EQ(length, 0);
    uint8_t type = 0;
    uint32_t size = 0;
    // No item 2 is written for empty text.
    EXPECT_FALSE(reader.itemInfo(2, &type, &size));
    reader.leavePath();
}

TEST(Y4SerializedFormsTest, ExceptionsKeepWhereAndCode) {
    Y4MemoryStream stream(32, true);
    Y4Archive archive;
    archive.open(stream, true);
    archive.writeObject(1, Y4Exception(u"Y4Archive::findItem()", 7));
    archive.writeObject(2, Y4RangeException(u"Y4String::at()", {0, 4, 9}));

    stream.seek(0);
    Y4Archive reader;
    reader.open(stream, false);
    // A range exception read into a plain Y4Exception keeps where and its code of 0 but drops the
    // range.
    Y4Exception plain, fromRange;
    EXPECT_TRUE(reader.readObject(1, plain));
    EXPECT_EQ(plain.toString(), u"\"Y4Archive::findItem()\", 7, 0x0");
    EXPECT_TRUE(reader.readObject(2, fromRange));
    EXPECT_EQ(fromRange.toString(), u"\"Y4String::at()\", 0, 0x0") << "the range is not part of the form";

    Y4MemoryStream raw(32, true);
    Y4Exception(u"ab", -2).writeToStream(raw);
    // The bytes are a two-byte length of 2, the text ab, and then -2 as four bytes, lowest first.
    const std::vector<uint8_t> expected = {0x02, 0x00, 'a', 'b', 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytesOf(raw), expected);
}
