/*
 * Declares the abstract database agent. Subclasses supply opening, closing, dump and restore, and
 * each query form. The base keeps the connection settings in public fields that startup fills. The
 * expected order is startup (which opens and builds tables), then queries, then shutdown (which
 * closes). isOpenDB reads opened, which a subclass sets on a successful open and clears on close.
 */
#pragma once

#include <cstdint>

#include "Brenlo/DBErrorHandler.h"
#include "Brenlo/DBInfo.h"
#include "Brenlo/DBResultSet.h"
#include "Brenlo/Query.h"
#include "Brenlo/QueryResults.h"
#include "Brenlo/TableSqlBuilder.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The one object through which a program works with one database file.
class DBAgent {
public:
    DBAgent() = default;
    DBAgent(const DBAgent&) = delete;
    DBAgent& operator=(const DBAgent&) = delete;
    virtual ~DBAgent();

    virtual bool open(DBInfo& info) = 0;
    virtual void close() = 0;
    virtual bool dump(const Y4String& file) = 0;
    virtual bool restore(const Y4String& dumpFile, const Y4String& databaseFile) = 0;
    virtual bool executeQuery(Query& query) = 0;
    virtual bool executeTextQuery(Query& query, TextQueryResult& result) = 0;
    virtual bool executeSelectQuery(Query& query, DBResultSet& result) = 0;
    virtual bool executeTableQuery(Query& query, TableQueryResult& result) = 0;
    virtual bool executeDirectBlobQuery(Query& query) = 0;
    virtual bool executeDirectBlobBulkQuery(QueryList& queries) = 0;
    virtual bool executeCallbackQuery(Query& query, CallbackInfo* callbackInfo) = 0;
    // Not pure: the base version accepts any size, does nothing and returns true.
    virtual bool setMaxSize(unsigned kilobytes);
    virtual void interrupt() = 0;
    // Open, then create or migrate the tables of info; a failed table maintenance ends the process.
    virtual bool startup(int ownerId, DBInfo& info, TableSqlBuilder* sqlBuilder, DBErrorHandler* errorHandler);
    virtual void shutdown();
    virtual int errorCode() = 0;

    // opened is an int used as a flag; any non-zero value counts as open.
    bool isOpenDB() const { return opened != 0; }

    bool recycleWhenFull = false;
    int32_t ownerId = -1;
    int32_t kind = -1;
    int32_t opened = 0;
    uint32_t maxSizeKB = 0;
    // Both pointers are stored exactly as startup receives them; the defaulted destructor does not
    // delete either of them.
    TableSqlBuilder* sqlBuilder = nullptr;
    DBErrorHandler* errorHandler = nullptr;
    Y4String path;
};

}  // namespace Zorv
