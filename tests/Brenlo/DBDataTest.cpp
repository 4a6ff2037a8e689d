/*
 * Unit tests of the database library's value types, row accessors, result-set cursor and query
 * parameter ownership, all built directly without opening a database.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Brenlo/DBData.h"
#include "Brenlo/DBResultSet.h"
#include "Brenlo/Query.h"

using namespace Zorv;

TEST(DBDataTest, TextKeepsBytesBeforeFirstNulAndCopiesOnlyWhatFits) {
    const char raw[] = {'a', 'b', 0, 'c'};
    // Four bytes are given, but the text stops at the NUL: value reads "ab" while size stays 0.
    DBText t(raw, 4);
    EXPECT_EQ(DBData::kText, t.type);
    EXPECT_EQ(0, t.size);
    EXPECT_STREQ("ab", static_cast<const char*>(t.value()));
    // A longer text is cut to the buffer the value was built with, never written past it.
    t.setValue("wxyz-too-long");
    EXPECT_STREQ("wxyz", static_cast<const char*>(t.value()));
    // A shorter text replaces the old one whole, with no leftover bytes after it.
    t.setValue("q");
    EXPECT_STREQ("q", static_cast<const char*>(t.value()));
}

TEST(DBDataTest, BlobCopiesBySizeAndFloatIsNarrowed) {
    const char raw[] = {1, 0, 2};
    DBBlob b(raw, 3);
    EXPECT_EQ(3, b.size);
    EXPECT_EQ(0, std::memcmp(raw, b.value(), 3));
    const char other[] = {7, 0, 9};
    b.setValue(other);  // bytes after a zero byte are copied too
    EXPECT_EQ(0, std::memcmp(other, b.value(), 3));
    // The float constructor holds a float, so 0.1 is kept at float precision and no longer equals
    // the double 0.1.
    DBFloat f(static_cast<float>(0.1));
    EXPECT_EQ(0.1f, *static_cast<const float*>(f.value()));
    EXPECT_NE(0.1, static_cast<double>(*static_cast<const float*>(f.value())));
}

TEST(DBDataTest, RecordAccessors) {
    DBResultSet set;
    DBRecord r;
    // (1 << 32) + 5 is 4294967301, and intValue(0) giving 5 shows only the low 32 bits are kept; a
    // text, a null entry and index 3 past the end all give -1.
    r.values = {new DBInt((int64_t{1} << 32) + 5), new DBText("x", 1), nullptr};
    set.rows.push_back(r);
    DBRecord& row = set.rows[0];
    EXPECT_EQ(5, row.intValue(0));
    EXPECT_EQ(-1, row.intValue(1));
    EXPECT_EQ(-1, row.intValue(2));
    EXPECT_EQ(-1, row.intValue(3));
    EXPECT_EQ(nullptr, row.value(2));
    EXPECT_EQ(nullptr, row.value(3));
    // value() gives null for a null entry and for an index past either end.
    EXPECT_EQ(nullptr, row.value(-1));
    EXPECT_STREQ("x", static_cast<const char*>(row.value(1)));
}

TEST(DBDataTest, ResultSetCursor) {
    DBResultSet set;
    // On an empty set both first() and next() give null.
    EXPECT_EQ(nullptr, set.first());
    EXPECT_EQ(nullptr, set.next());
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(0, set.cursor);
    DBRecord r;
    r.values = {new DBInt(1)};
    set.rows.push_back(r);
    EXPECT_EQ(&set.rows[0], set.first());
    // next() past the last row gives null and leaves cursor at 0; once a second row is added it
    // moves to 1.
    EXPECT_EQ(nullptr, set.next());
    EXPECT_EQ(0, set.cursor);
    DBRecord r2;
    r2.values = {new DBInt(2)};
    set.rows.push_back(r2);
    EXPECT_EQ(&set.rows[1], set.next());
    EXPECT_EQ(1, set.cursor);
    // Moving takes the rows and leaves the source empty.
    DBResultSet moved(std::move(set));
    EXPECT_EQ(2, moved.rowCount());
    EXPECT_TRUE(set.isEmpty());
    moved.clear();
    EXPECT_EQ(0, moved.cursor);
    EXPECT_TRUE(moved.isEmpty());
}

TEST(DBDataTest, QueryResetReleasesParameters) {
    Query q(Y4String(u"SELECT 1"));
    // A new query starts with retryWithoutLimit on.
    EXPECT_TRUE(q.retryWithoutLimit);
    q.addBlob("ab", 2);
    // The weak pointer watches the blob's shared buffer; its expiring after reset() shows no other
    // owner kept it alive.
    std::weak_ptr<const char[]> held = q.blobParameters[0].data;
    q.append(u";");
    EXPECT_EQ(Y4String(u"SELECT 1;"), q.text);
    q.reset();
    EXPECT_TRUE(q.text.isEmpty());
    EXPECT_TRUE(q.blobParameters.empty());
    EXPECT_TRUE(held.expired());
}
