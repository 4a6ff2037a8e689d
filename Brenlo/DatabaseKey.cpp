/*
 * Keeps one process-wide key setting, built from the default on first use and replaced by
 * setDatabaseKey.
 */
#include "Brenlo/DatabaseKey.h"

namespace Zorv {

const char16_t kDefaultDatabaseKey[] = u"io.qamp.velters";

namespace {
Y4String& keySetting() {
    static Y4String key(kDefaultDatabaseKey);
    return key;
}
}  // namespace

const Y4String& databaseKey() { return keySetting(); }

void setDatabaseKey(const Y4String& key) { keySetting() = key; }

}  // namespace Zorv
