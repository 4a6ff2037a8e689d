/*
 * Exercises Y4Invocation, which holds a target name, a method name and an argument archive,
 * together with the request path through handleRequest. Arguments written by index print in
 * toString in index order, up to the first missing index. Copies, the archive form and the stream
 * form all carry the argument bytes unchanged. Small Y4Object subclasses succeed, refuse or throw
 * during dispatch. A Recorder receiver captures each status report with a copy of the reply bytes,
 * so the dispatching and final statuses can be checked in order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4Invocation.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;

namespace {

struct Report {
    int32_t status;
    uint32_t position;
    std::vector<uint8_t> bytes;
};

// Receives every status report for request 42 on target Camera and checks the target and id on
// each call. It copies the reply bytes at call time because only a reference to the reply is
// passed in.
struct Recorder : Y4ReplyReceiver {
    std::vector<Report> reports;
    void requestDidReply(const Y4String& target, uint32_t requestId, int32_t status, Y4MemoryStream& reply) override {
        EXPECT_EQ(target, Y4String(u"Camera"));
        EXPECT_EQ(requestId, 42u);
        std::vector<uint8_t> bytes;
        // A reply with no buffer yields an empty byte list instead of reading through a null
        // pointer.
        if (reply.buffer() != nullptr) bytes.assign(reply.buffer(), reply.buffer() + reply.size());
        reports.push_back({status, reply.position(), bytes});
    }
};

struct Counting : Y4Object {
    int calls = 0;
    ~Counting() override = default;
    bool dispatch(Y4Invocation&, Y4MemoryStream&) override {
        ++calls;
        return true;
    }
};

// Writes four bytes to the reply and then reports failure, so the test can see that a refused
// request's reply reaches the receiver as written.
struct Refusing : Y4Object {
    ~Refusing() override = default;
    bool dispatch(Y4Invocation&, Y4MemoryStream& reply) override {
        reply.init(8, true);
        reply.writeUInt32(0xdeadbeef);
        return false;
    }
};

// Writes to the reply before throwing, so the test can show that those bytes are replaced by the
// exception's stream form.
struct Throwing : Y4Object {
    ~Throwing() override = default;
    bool dispatch(Y4Invocation&, Y4MemoryStream& reply) override {
        reply.init(8, true);
        reply.writeUInt32(0xdeadbeef);
        throw Y4RangeException(u"Y4String::at()", {0, 4, 9});
    }
};

}  // namespace

TEST(Y4InvocationTest, PrintsTargetMethodAndArguments) {
    Y4Invocation call(u"Camera", u"move");
    // A fresh invocation already holds a 30-byte argument stream, so having no arguments does not
    // mean an empty buffer.
    EXPECT_EQ(call.argumentStream().size(), 30u);
    EXPECT_EQ(call.toString(), Y4String(u"Camera.move()"));

    call.arguments().writeUInt32(1, 7);
    call.arguments().writeBool(2, true);
    call.arguments().writeBinary(3, "xyz", 3);
    call.arguments().writeInt16(4, -5);
    call.arguments().writeDouble(5, 0.5);
    // A nested path at index 6 prints as [object], just as the binary value at index 3 prints as
    // [binary]; the other types print their values.
    call.arguments().addPath(6);
    // Recorded so that the check after toString proves printing reads the arguments without moving
    // the stream position.
    const uint32_t before = call.argumentStream().position();
    EXPECT_EQ(call.toString(), Y4String(u"Camera.move(7, true, [binary], -5, 0.5, [object])"));
    EXPECT_EQ(call.argumentStream().position(), before);

    Y4Invocation gap(u"Camera", u"zoom");
    gap.arguments().writeUInt8(1, 3);
    gap.arguments().writeBool(2, false);
    gap.arguments().writeUInt8(4, 9);
    // Index 3 is missing, so printing stops after index 2 and the value at index 4 is never shown.
    EXPECT_EQ(gap.toString(), Y4String(u"Camera.zoom(3, false)"));
}

TEST(Y4InvocationTest, CopiesAndSerializedFormsKeepTheArguments) {
    Y4Invocation call(u"Camera", u"move");
    call.arguments().writeUInt32(1, 7);

    Y4Invocation copy(call);
    uint32_t v = 0;
    EXPECT_TRUE(copy.arguments().readUInt32(1, v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(copy.toString(), call.toString());

    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    // Round trip through an archive item: the target, the method and the raw argument bytes must
    // all match exactly.
    a.writeObject(1, call);
    Y4Invocation back;
    EXPECT_TRUE(a.readObject(1, back));
    EXPECT_EQ(back.target(), Y4String(u"Camera"));
    EXPECT_EQ(back.method(), Y4String(u"move"));
    ASSERT_EQ(back.argumentStream().size(), call.argumentStream().size());
    EXPECT_EQ(
        0, std::memcmp(back.argumentStream().buffer(), call.argumentStream().buffer(), call.argumentStream().size()));
    v = 0;
    EXPECT_TRUE(back.arguments().readUInt32(1, v));
    EXPECT_EQ(v, 7u);

    Y4MemoryStream raw(16, true);
    call.writeToStream(raw);
    raw.seek(0);
    Y4Invocation fromStream;
    fromStream.readFromStream(raw);
    EXPECT_EQ(fromStream.toString(), Y4String(u"Camera.move(7)"));

    // A damaged argument archive is refused with the header errors.
    Y4MemoryStream bad(16, true);
    Y4Archive b;
    b.open(bad, true);
    Y4MemoryStream junk(8, true);
    junk.write("junkjunkjunk", 12);
    // The 12 junk bytes sit at item 3, after the target and method items, so readFromArchive
    // throws with code 1 instead of keeping bad arguments.
    b.writeObject(3, junk);
    Y4Invocation damaged;
    try {
        damaged.readFromArchive(b);
        FAIL();
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.code(), 1);
    }
}

TEST(Y4InvocationTest, ARequestWithoutArgumentsIsRead) {
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    Y4String target(u"Camera"), method(u"stop");
    a.writeObject(1, target);
    a.writeObject(2, method);
    Y4Invocation call;
    // Only items 1 and 2 exist, and the missing argument item gives an argument archive with no
    // items rather than an error.
    call.readFromArchive(a);
    EXPECT_EQ(call.target(), target);
    EXPECT_EQ(call.method(), method);
    uint32_t v = 0;
    EXPECT_FALSE(call.arguments().readUInt32(1, v));
    EXPECT_EQ(call.toString(), Y4String(u"Camera.stop()"));
}

TEST(Y4InvocationTest, HandleRequestReportsEachStatus) {
    Y4Invocation call(u"Camera", u"move");
    Counting counting;
    // With no receiver, the object still dispatches once.
    counting.handleRequest(42, call, nullptr);
    EXPECT_EQ(counting.calls, 1);

    Recorder ok;
    counting.handleRequest(42, call, &ok);
    ASSERT_EQ(ok.reports.size(), 2u);
    EXPECT_EQ(ok.reports[0].status, kRequestDispatching);
    EXPECT_EQ(ok.reports[1].status, kRequestSucceeded);
    // The reply is rewound to position 0 before the final report.
    EXPECT_EQ(ok.reports[1].position, 0u);

    Recorder refused;
    Refusing refusing;
    refusing.handleRequest(42, call, &refused);
    ASSERT_EQ(refused.reports.size(), 2u);
    EXPECT_EQ(refused.reports[1].status, kRequestFailed);
    EXPECT_EQ(refused.reports[1].position, 0u);
    // A refused request keeps the 4 bytes its dispatch wrote.
    EXPECT_EQ(refused.reports[1].bytes.size(), 4u);

    Recorder threw;
    Throwing throwing;
    throwing.handleRequest(42, call, &threw);
    ASSERT_EQ(threw.reports.size(), 2u);
    EXPECT_EQ(threw.reports[1].status, kRequestThrew);
    EXPECT_EQ(threw.reports[1].position, 0u);
    // The exception's stream form only: UTF-8 length and text of where, then the code.
    std::vector<uint8_t> expected = {14, 0};
    // The text is preceded by {14, 0}, because "Y4String::at()" is 14 characters long.
    for (char c : std::string("Y4String::at()")) expected.push_back(static_cast<uint8_t>(c));
    // The range exception's code is 0, stored as four bytes. The four bytes that Throwing wrote
    // before throwing are no longer in the reply.
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(threw.reports[1].bytes, expected);
}
