/*
 * Checks that the Translator singleton and LanguageIndex agree on which text table is active.
 * Indices 1, 2, 5, 7, 9, 15 and 16 select the table of the same number. Indices 17 to 19 fall back
 * to table 0. Refused indices leave both the index and the table as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/shared/LanguageIndex.h"
#include "installer/shared/Translator.h"
#include "texts/TextTables.h"

namespace {

using Zorv::LanguageIndex;
using Zorv::Translator;

class TranslatorTest : public ::testing::Test {
protected:
    // The Translator is a process-wide singleton, so resetting it to language 0 here keeps one
    // test's language from reaching the next test.
    void TearDown() override { Translator::instance().setLanguage(0); }
};

TEST_F(TranslatorTest, StartsInEnglish) {
    EXPECT_EQ(LanguageIndex::get(), 0);
    EXPECT_EQ(Translator::instance().table(), Zorv::textTable(0));
    EXPECT_EQ(std::u16string(Zorv::translated(281)), u"OK");
    EXPECT_EQ(std::u16string(Zorv::translated(3770)), u"END_OF_STRING_TABLE");
}

TEST_F(TranslatorTest, IndexSelectsTable) {
    struct Row {
        int32_t index;
        int32_t table;
        std::u16string cancel;  // text 61
    };
    const Row rows[] = {
        {1, 1, u"Abbrechen"}, {2, 2, u"Annuler"},  {5, 5, u"취소"},    {7, 7, u"取消"},
        {9, 9, u"Annuller"},  {15, 15, u"Отмена"}, {16, 16, u"Mégse"}, {17, 0, u"Cancel"},
        {18, 0, u"Cancel"},   {19, 0, u"Cancel"},  {0, 0, u"Cancel"},
    };
    for (const Row& row : rows) {
        Translator::instance().setLanguage(row.index);
        EXPECT_EQ(LanguageIndex::get(), row.index);
        // For indices 17, 18 and 19, LanguageIndex keeps the index as given while the table stays
        // 0, so the index and the table number differ there.
        EXPECT_EQ(Translator::instance().table(), Zorv::textTable(row.table)) << row.index;
        EXPECT_EQ(std::u16string(Zorv::translated(61)), row.cancel) << row.index;
    }
}

TEST_F(TranslatorTest, RefusedIndexChangesNothing) {
    Translator::instance().setLanguage(15);
    // Each of these values is refused by set, and setLanguage with it keeps index 15 and table 15
    // rather than falling back to English.
    for (int32_t index : {20, -1, 1000, INT32_MIN}) {
        EXPECT_FALSE(LanguageIndex::set(index));
        Translator::instance().setLanguage(index);
        EXPECT_EQ(LanguageIndex::get(), 15) << index;
        EXPECT_EQ(Translator::instance().table(), Zorv::textTable(15)) << index;
    }
    // Checks the accepted side of the edge: 19 is taken, while 20 was refused above.
    EXPECT_TRUE(LanguageIndex::set(19));
}

}  // namespace
