#pragma once

#include "engine/io/sql.hpp"
#include "model/evaluations_data.hpp"
#include "model/session_data.hpp"

namespace semilla {

// The two tables of the local database and how their rows map to records.
class DatabaseSchema {
public:
    static const engine::SqlTable<SessionData>& SessionTable();
    static const engine::SqlTable<EvaluationsData>& EvaluationsTable();

    // Creates whichever of the two tables is missing; false (logged) when it cannot.
    static bool CreateTables(engine::SqlDatabase& database);
};

}  // namespace semilla
