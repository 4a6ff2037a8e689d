/*
 * Tests Y4File opening and creating files on the test host, Y4FileStream reading, writing, seeking
 * and clearing over such a file, and Y4Archive layered on the stream. A stream works on an already
 * open Y4File; an archive works on a stream at its current position. Write failures are raised as
 * Y4Exception carrying the failing method and an errno code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4File.h"
#include "Y4Foundation/Y4FileStream.h"
#include "Y4Foundation/Y4String.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"
#include "tests/support/DiskLimit.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

class Y4FileStreamTest : public vantu::test::HostTest {};

TEST_F(Y4FileStreamTest, FilesOpenCreateAndEmpty) {
    // A missing file opened without create fails and leaves the descriptor at -1.
    Y4File missing;
    EXPECT_FALSE(missing.open(u"C:\\nothing.bin", false));
    EXPECT_EQ(missing.descriptor(), -1);

    host.writeFile(u"C:\\data\\old.bin", "old content");
    Y4File file;
    // Creating a file that already exists empties it.
    ASSERT_TRUE(file.create(u"C:\\data\\old.bin"));
    EXPECT_EQ(*host.readFile(u"C:\\data\\old.bin"), "");

    Y4FileStream stream(file);
    stream.write("abcdef", 6);
    stream.seek(2);
    EXPECT_EQ(stream.size(), 6u);
    EXPECT_EQ(stream.position(), 2u);  // size does not move the position
    char two[3] = {0, 0, 'z'};
    EXPECT_EQ(stream.read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 3), "cdz");
    stream.seek(5);
    char past[3] = {'x', 'y', 'z'};
    // Only one byte remains after position 5 of 6, so one byte is read and the other two stay as
    // they were.
    EXPECT_EQ(stream.read(past, 3), 1u);  // a short read keeps the rest
    EXPECT_EQ(std::string(past, 3), "fyz");

    // Clearing empties the underlying file as well, as the read after close shows.
    stream.clear();
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);
    file.close();
    EXPECT_EQ(*host.readFile(u"C:\\data\\old.bin"), "");
}

TEST_F(Y4FileStreamTest, ArchiveRoundTripThroughAFile) {
    {
        Y4File file;
        ASSERT_TRUE(file.create(u"C:\\setup.dat"));
        Y4FileStream stream(file);
        stream.fill(0, 8);  // a header of the caller's own before the archive
        Y4Archive archive;
        archive.open(stream, true);
        archive.writeObject(1, Y4String(u"Gerät"));
        archive.writeUInt32(2, 77);
    }
    Y4File file;
    ASSERT_TRUE(file.open(u"C:\\setup.dat", false));
    Y4FileStream stream(file);
    // The reader must skip the same 8-byte header before opening the archive.
    stream.seek(8);
    Y4Archive archive;
    archive.open(stream, false);
    Y4String text;
    uint32_t number = 0;
    EXPECT_TRUE(archive.readObject(1, text));
    EXPECT_TRUE(archive.readUInt32(2, number));
    EXPECT_EQ(text, Y4String(u"Gerät"));
    EXPECT_EQ(number, 77u);
}

TEST_F(Y4FileStreamTest, WriteFailuresAreReported) {
    // A file open for reading only takes no writes.
    host.writeFile(u"C:\\readonly.bin", "x");
    Y4File readOnly;
    ASSERT_TRUE(readOnly.open(u"C:\\readonly.bin", false));
    Y4FileStream reading(readOnly);
    EXPECT_THROW(reading.write("abc", 3), Y4Exception);

    // A full disk: no file may grow at all.
    host.writeFile(u"C:\\full.bin", "");
    Y4File full;
    ASSERT_TRUE(full.open(u"C:\\full.bin", true));
    Y4FileStream stream(full);
    vantu::test::DiskLimit diskFull(0);
    try {
        // fill reports the failure through Y4FileStream::write, with ENOSPC as the code.
        stream.fill(0, 100);
        FAIL() << "a write to a full disk looked like success";
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.where(), Y4String(u"Y4FileStream::write()"));
        EXPECT_EQ(e.code(), ENOSPC);
    }
    Y4Archive archive;
    // Opening an archive for writing already writes to the stream, so it fails on the full disk.
    EXPECT_THROW(archive.open(stream, true), Y4Exception);
}
