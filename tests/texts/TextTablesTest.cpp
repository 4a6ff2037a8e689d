#include <gtest/gtest.h>

#include <string>

#include "texts/TextTables.h"

namespace {

using Zorv::kTextCount;
using Zorv::kTextTableCount;
using Zorv::textTable;

TEST(TextTables, EveryTableHasEveryTextTheEndMarkerAndANull) {
    for (int32_t t = 0; t < kTextTableCount; ++t) {
        const char16_t* const* table = textTable(t);
        for (int32_t id = 0; id < kTextCount; ++id) {
            ASSERT_NE(table[id], nullptr) << "table " << t << " id " << id;
            ASSERT_NE(table[id][0], u'\0') << "table " << t << " id " << id;
        }
        EXPECT_EQ(std::u16string(table[kTextCount]), u"END_OF_STRING_TABLE") << "table " << t;
        EXPECT_EQ(table[kTextCount + 1], nullptr) << "table " << t;
    }
}

TEST(TextTables, TablesFollowTheLanguageOrderAndKeepEscapes) {
    struct Row {
        int32_t table;
        int32_t id;
        std::u16string text;
    };
    const Row rows[] = {
        {0, 281, u"OK"},
        {0, 686, u"Korvane Service"},
        {0, 3000, u"Execute \"\\bin\\Uninstall.exe\" to uninstall manually."},
        {0, 3010,
         u"Installation of this version cannot continue.\r\nRemove the existing version of this product first."},
        {1, 61, u"Abbrechen"},
        {5, 281, u"확인"},
        {7, 281, u"確定"},
        {8, 281, u"确定"},
        {15, 61, u"Отмена"},
        {16, 61, u"Mégse"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(std::u16string(textTable(row.table)[row.id]), row.text) << "table " << row.table << " id " << row.id;
    }
    EXPECT_EQ(textTable(17), textTable(0));
    EXPECT_EQ(textTable(-1), textTable(0));
}

}  // namespace
