#include "installer/shared/Translator.h"

#include "installer/shared/LanguageIndex.h"
#include "texts/TextTables.h"

namespace Zorv {

namespace {
// Created during static initialisation, so the English table is current before any code runs.
Translator& startupTranslator = Translator::instance();
}  // namespace

Translator& Translator::instance() {
    static Translator translator;
    return translator;
}

Translator::Translator() : table_(textTable(0)) {}

void Translator::setLanguage(int32_t index) {
    if (!LanguageIndex::set(index)) return;
    int32_t stored = LanguageIndex::get();
    // Only tables 1-16 exist besides English; UK English, Finnish and Turkish show the English texts.
    table_.store(textTable(stored >= 1 && stored <= 16 ? stored : 0), std::memory_order_release);
}

}  // namespace Zorv
