/*
 * Checks how the streaming part of video configuration moves between archive forms. Streams are
 * written as an object list under item 12 and, with exactly two streams, also as a flat form of
 * items 1 to 11 led by a mode byte. On reading, a missing list is rebuilt as two streams from the
 * flat form, while a list of count zero leaves the streams alone. Two smaller tests cover the
 * empty PATH for listed sub-kind 3 and the member order of a privacy-mask item.
 */
#include <gtest/gtest.h>

#include "Y4Common/VideoConfig.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

using Streaming = VideoConfig::Streaming;
using StreamConfig = Streaming::StreamConfig;

namespace {

// Expected items for one stream: the two flags, five bytes counting up from base, a nested PATH
// with the same item shape a privacy-mask rectangle writes, and trailing items all zero.
std::vector<Item> streamItems(bool item1, bool item2, uint8_t base) {
    return {Bool(1, item1),
            Bool(2, item2),
            U8(3, base),
            U8(4, static_cast<uint8_t>(base + 1)),
            U8(5, static_cast<uint8_t>(base + 2)),
            U8(6, static_cast<uint8_t>(base + 3)),
            U8(7, static_cast<uint8_t>(base + 4)),
            P(8, {U8(200, 0), Str(5, ""), U32(1, 0), U32(2, 0), U32(3, 0), U32(4, 0)}),
            U16(9, 0),
            U16(10, 0),
            U8(11, 0),
            U32(12, 0)};
}

// Builds the stream that streamItems describes for the same three arguments, so writer output and
// expected items can be compared directly.
StreamConfig stream(bool item1, bool item2, uint8_t base) {
    return StreamConfig(item1, item2, base, static_cast<uint8_t>(base + 1), static_cast<uint8_t>(base + 2),
                        static_cast<uint8_t>(base + 3), static_cast<uint8_t>(base + 4), 0, 0);
}

}  // namespace

// With a single stream only the list and items 13 to 16 are written; the flat form of items 1 to
// 11 appears only with two streams.
TEST(VideoConfigTest, StreamingWritesTheTwoStreamFormWithTwoStreams) {
    Streaming one;
    one.streams.push_back(stream(true, true, 1));
    EXPECT_BYTES(
        writtenAsPath(one),
        encode({P(1, {Objs(12, {streamItems(true, true, 1)}), U32(13, 0), U32(14, 0), U32(15, 0), U32(16, 0)})}));

    struct Case {
        bool s0item1, s0item2, s1item1, s1item2;
        uint8_t mode;
    };
    // The mode comes from the four flags together: (true, true, true, false) gives 1, (true,
    // false, false, false) gives 2, and every other combination tried, including all four true,
    // gives 0.
    for (const Case& c : std::vector<Case>{{true, true, true, false, 1},
                                           {false, true, true, false, 0},
                                           {true, false, false, false, 2},
                                           {true, true, true, true, 0},
                                           {true, false, true, false, 0}}) {
        Streaming two;
        two.streams = {stream(c.s0item1, c.s0item2, 1), stream(c.s1item1, c.s1item2, 11)};
        // Flat items 2 to 6 carry the first stream's five bytes 1 to 5 and items 7 to 11 the
        // second stream's 11 to 15, after the mode in item 1.
        EXPECT_BYTES(
            writtenAsPath(two),
            encode({P(1, {Objs(12, {streamItems(c.s0item1, c.s0item2, 1), streamItems(c.s1item1, c.s1item2, 11)}),
                          U32(13, 0), U32(14, 0), U32(15, 0), U32(16, 0), U8(1, c.mode), U8(2, 1), U8(3, 2), U8(4, 3),
                          U8(5, 4), U8(6, 5), U8(7, 11), U8(8, 12), U8(9, 13), U8(10, 14), U8(11, 15)})}));
    }
}

TEST(VideoConfigTest, StreamingReadsTheTwoStreamFormWhenTheListIsMissing) {
    struct Case {
        uint8_t mode;
        bool s0item1, s0item2, s1item1, s1item2;
    };
    // Reading maps the mode back to flags: 0 gives (true, false, true, true), 1 gives (true, true,
    // true, false), 2 gives (true, true, false, false), and an unknown 7 clears all four.
    for (const Case& c : std::vector<Case>{{0, true, false, true, true},
                                           {1, true, true, true, false},
                                           {2, true, true, false, false},
                                           {7, false, false, false, false}}) {
        Streaming s;
        s.item13 = 99;
        // Three streams beforehand show the flat form replaces the list with exactly two rather
        // than editing it in place.
        s.streams.resize(3);
        // Items 8 and 11 absent: the second stream keeps the first's values there.
        readPath(encode({P(1, {U8(1, c.mode), U8(2, 1), U8(3, 2), U8(4, 3), U8(5, 4), U8(6, 5), U8(7, 11), U8(9, 13),
                               U8(10, 14), U32(13, 5)})}),
                 s);
        ASSERT_EQ(s.streams.size(), 2u);
        EXPECT_EQ(s.streams[0].item1, c.s0item1);
        EXPECT_EQ(s.streams[0].item2, c.s0item2);
        EXPECT_EQ(s.streams[1].item1, c.s1item1);
        EXPECT_EQ(s.streams[1].item2, c.s1item2);
        // Flat items 2 to 6 fill the first stream's item3 to item7, so item 6's value 5 lands in
        // item7; items 7 to 11 fill the second stream the same way.
        EXPECT_EQ(s.streams[0].item7, 5);
        EXPECT_EQ(s.streams[1].item3, 11);
        // Flat item 8 is absent, so this takes the first stream's item4, which flat item 3 set to
        // 2.
        EXPECT_EQ(s.streams[1].item4, 2);
        EXPECT_EQ(s.streams[1].item7, 5);
        EXPECT_EQ(s.item13, 99);  // not read on this path
    }

    // Written with no streams, read back as two streams at 0 with mode 0.
    Streaming empty;
    readPath(writtenAsPath(Streaming()), empty);
    ASSERT_EQ(empty.streams.size(), 2u);
    // These are the flags that mode 0 gives in the table above.
    EXPECT_TRUE(empty.streams[0].item1 && empty.streams[1].item1 && empty.streams[1].item2);
    EXPECT_EQ(empty.streams[1].item3, 0);
}

TEST(VideoConfigTest, StreamingListOfCountZeroKeepsTheStreams) {
    Streaming s;
    s.streams.resize(3);
    // Item 12 holds a list whose count item 1 is 0, so the three streams survive, while item 14
    // beside it is still read.
    readPath(encode({P(1, {P(12, {U32(1, 0)}), U32(14, 4)})}), s);
    EXPECT_EQ(s.streams.size(), 3u);
    EXPECT_EQ(s.item14, 4u);
}

// With only sub-kind 3 listed, the config writes that one PATH, and it carries no items.
TEST(VideoConfigTest, WebcastingListedWritesAnEmptyPath) {
    VideoConfig video;
    const auto entry = entryOf({3});
    video.categoryEntry = entry.get();
    EXPECT_BYTES(writtenAsPath(video), encode({P(1, {P(3)})}));
}

// The writer puts item 2 ahead of the rectangle list in item 1, against id order; the rectangle's
// item3 of 6 lands in its U32 item 3.
TEST(VideoConfigTest, PrivacyMaskItemWritesItem2First) {
    VideoConfig::PrivacyMask::PrivacyMaskItem item;
    item.item2 = true;
    item.rectangles.resize(1);
    item.rectangles[0].item3 = 6;
    EXPECT_BYTES(writtenAsPath(item),
                 encode({P(1, {Bool(2, true),
                               Objs(1, {{U8(200, 0), Str(5, ""), U32(1, 0), U32(2, 0), U32(3, 6), U32(4, 0)}})})}));
}
