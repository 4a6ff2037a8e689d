/*
 * Connection settings are copied from DBInfo into the base fields, the subclass's open is called,
 * and then TableMaker builds the tables; shutdown only calls close.
 */
#include "Brenlo/DBAgent.h"

#include "Brenlo/TableMaker.h"
#include "Y4Foundation/Y4Assert.h"

namespace Zorv {

DBAgent::~DBAgent() = default;

bool DBAgent::setMaxSize(unsigned) { return true; }

bool DBAgent::startup(int owner, DBInfo& info, TableSqlBuilder* builder, DBErrorHandler* handler) {
    ownerId = owner;
    kind = info.kind;
    sqlBuilder = builder;
    errorHandler = handler;
    recycleWhenFull = info.recycleWhenFull;
    maxSizeKB = static_cast<uint32_t>(info.maxSizeKB);
    // path has to be set before open, because SQLiteAgent's open builds its ".check" file name
    // from this field.
    path = info.path;
    if (!open(info)) return false;
    TableMaker maker(this, sqlBuilder);
    if (maker.makeTables(info)) return true;
    g_y4AssertHandler(u"false", u"", u"Zorv::DBAgent::startup", u"Brenlo/DBAgent", 40);
    return false;
}

void DBAgent::shutdown() { close(); }

}  // namespace Zorv
