/*
 * Checks the fixed language tables: the native and English names and codes by index, lookup of an
 * index from an English name, the mapping from an OEM code to a language group, the list and
 * default each group offers, and the names a group yields. All calls are static, so the tests
 * share no state and need no setup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/shared/Languages.h"

namespace {

using Zorv::Languages;

TEST(Languages, NamesAndCodes) {
    // Native names, as these rows show, put the language's own spelling first and the English name
    // in parentheses.
    EXPECT_EQ(std::u16string(Languages::nativeName(7)), u"繁體中文 (Chinese-Taiwan)");
    EXPECT_EQ(std::u16string(Languages::nativeName(8)), u"简体中文 (Chinese-PRC)");
    EXPECT_EQ(std::u16string(Languages::nativeName(15)), u"Русский (Russian)");
    EXPECT_EQ(std::u16string(Languages::nativeName(14)), u"Česky (Czech)");
    EXPECT_EQ(std::u16string(Languages::englishName(8)), u"Chinese (RPC)");
    EXPECT_EQ(std::u16string(Languages::code(19)), u"Tks");
    // An index past the table or a negative one gives an empty string rather than failing.
    EXPECT_EQ(std::u16string(Languages::nativeName(20)), u"");
    EXPECT_EQ(std::u16string(Languages::code(-1)), u"");
    // Index 17 shares its English name with index 0: the first one wins.
    EXPECT_EQ(Languages::indexOfEnglishName(u"English"), 0);
    EXPECT_EQ(Languages::indexOfEnglishName(u"Turkish"), 19);
    // The match is case-sensitive: "turkish" finds nothing, and neither does an empty name; both
    // give -1.
    EXPECT_EQ(Languages::indexOfEnglishName(u"turkish"), -1);
    EXPECT_EQ(Languages::indexOfEnglishName(u""), -1);
}

TEST(Languages, GroupsByOemCode) {
    struct Row {
        int32_t oemCode;
        int32_t group;
        std::vector<int32_t> indices;
        int32_t defaultIndex;
    };
    // Codes 0 and 1007 land in the same group, and group 5 is the only row here whose default is
    // not index 0. Group 4's list ends with 8 and 12 after 15, so an offer keeps its own order,
    // not ascending order.
    const Row rows[] = {
        {0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16}, 0},
        {2, 2, {0, 1, 2, 3, 4}, 0},
        {37, 2, {0, 1, 2, 3, 4}, 0},
        {11, 4, {0, 1, 2, 3, 4, 10, 11, 13, 14, 15, 8, 12}, 0},
        {12, 6, {0, 1, 2, 3, 4, 10, 11, 14, 15, 16}, 0},
        {17, 3, {0, 1, 2, 3, 4}, 0},
        {34, 5, {0, 5}, 5},
        {36, 7, {0, 2, 4}, 0},
        {1007, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16}, 0},
    };
    for (const Row& row : rows) {
        int32_t group = Languages::groupOfOemCode(row.oemCode);
        EXPECT_EQ(group, row.group) << row.oemCode;
        Languages::Offer offer = Languages::offer(group);
        EXPECT_EQ(offer.indices, row.indices) << row.oemCode;
        EXPECT_EQ(offer.defaultIndex, row.defaultIndex) << row.oemCode;
    }
    // Group 0 is checked only by size: it offers 20 indices.
    EXPECT_EQ(Languages::offer(0).indices.size(), 20u);
}

TEST(Languages, GroupNamesAsNativeNamesOrCodes) {
    // true yields native names and false yields codes; index 0's native name is plain "English",
    // with no parentheses.
    EXPECT_EQ(Languages::names(5, true), (std::vector<std::u16string>{u"English", u"한국어 (Korean)"}));
    EXPECT_EQ(Languages::names(7, false), (std::vector<std::u16string>{u"Enu", u"Fra", u"Esn"}));
    std::vector<std::u16string> group4 = Languages::names(4, true);
    ASSERT_EQ(group4.size(), 12u);
    // Names follow the offer's order, so positions 10 and 11 hold indices 8 and 12.
    EXPECT_EQ(group4[10], u"简体中文 (Chinese-PRC)");
    EXPECT_EQ(group4[11], u"Svenska (Swedish)");
}

}  // namespace
