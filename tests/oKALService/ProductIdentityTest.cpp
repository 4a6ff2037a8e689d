/*
 * Tests ProductIdentity: how set checks the OEM code and the edition separately, the product and
 * edition names, the mapping from OEM code to OEM id, and the scoped override of the current
 * identity.
 */
#include <gtest/gtest.h>

#include <string>

#include "oKALService/ProductIdentity.h"

namespace {

using Zorv::ProductIdentity;

TEST(ProductIdentity, SetStoresEachValidValueOnItsOwn) {
    struct Row {
        int32_t oemCode, edition;
        bool result;
        int32_t storedOem, storedEdition;
    };
    // Starting from (5, 3) each time.
    const Row rows[] = {
        {0, 7, true, 0, 7},     {45, 0, true, 45, 0},      {1000, 8, true, 1000, 8}, {1007, 1, true, 1007, 1},
        {46, 7, false, 5, 7},   {1003, 9, false, 1003, 3}, {-1, 2, false, 5, 2},     {999, -1, false, 5, 3},
        {1008, 8, false, 5, 8}, {12, -5, false, 12, 3},
    };
    for (const Row& row : rows) {
        ProductIdentity identity(5, 3);
        EXPECT_EQ(identity.set(row.oemCode, row.edition), row.result) << row.oemCode << "," << row.edition;
        EXPECT_EQ(identity.oemCode, row.storedOem) << row.oemCode << "," << row.edition;
        EXPECT_EQ(identity.edition, row.storedEdition) << row.oemCode << "," << row.edition;
    }
}

TEST(ProductIdentity, Names) {
    struct Row {
        int32_t oemCode, edition;
        std::u16string product, editionWord, display;
    };
    // Codes 0 and 34 with edition 7 give the oBRI names. Only code 0 with edition 0 puts the
    // edition word into the display name. Editions out of range give an empty word.
    const Row rows[] = {
        {0, 7, u"oBRI", u"QBI", u"oBRI"},
        {34, 7, u"oBRI", u"QBI", u"oBRI"},
        {0, 0, u"oKAL", u"Basic", u"oKAL Basic"},
        {3, 2, u"oKAL", u"Interactive", u"oKAL"},
        {3, 1, u"oKAL", u"Standard", u"oKAL"},
        {1000, 8, u"oKAL", u"Desktop Camera", u"oKAL"},
        {0, 9, u"oKAL", u"", u"oKAL"},
        {0, -1, u"oKAL", u"", u"oKAL"},
    };
    for (const Row& row : rows) {
        ProductIdentity identity(row.oemCode, row.edition);
        EXPECT_EQ(std::u16string(identity.productName()), row.product) << row.oemCode << "," << row.edition;
        EXPECT_EQ(std::u16string(identity.editionName()), row.editionWord) << row.oemCode << "," << row.edition;
        EXPECT_EQ(identity.displayName(), row.display) << row.oemCode << "," << row.edition;
    }
}

TEST(ProductIdentity, OemIds) {
    // Codes that map to no id, and -1, give 0. Code 3 also maps to 0, while 1000 maps to 3.
    const std::pair<int32_t, int32_t> rows[] = {{0, 1},    {1, 20},   {2, 170},    {3, 0},    {4, 120},  {6, 180},
                                                {11, 140}, {12, 160}, {13, 150},   {17, 110}, {18, 260}, {19, 230},
                                                {22, 240}, {28, 280}, {34, 200},   {36, 480}, {37, 490}, {45, 0},
                                                {1000, 3}, {1001, 0}, {1007, 520}, {-1, 0}};
    for (auto [code, id] : rows) EXPECT_EQ(ProductIdentity::oemIdOfCode(code), id) << code;
}

// The scoped object replaces the current identity for its lifetime, and its destruction brings
// back the earlier values.
TEST(ProductIdentity, ScopedIdentityRestoresTheProgramsOwn) {
    ProductIdentity before = ProductIdentity::current();
    {
        Zorv::ScopedProductIdentity scoped(34, 0);
        EXPECT_EQ(ProductIdentity::current().oemCode, 34);
        EXPECT_EQ(ProductIdentity::current().edition, 0);
    }
    EXPECT_EQ(ProductIdentity::current().oemCode, before.oemCode);
    EXPECT_EQ(ProductIdentity::current().edition, before.edition);
}

}  // namespace
