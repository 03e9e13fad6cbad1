/*
 * Describes the local database twice: as mappings from columns to record members, and as the SQL
 * that creates the tables. The two have to agree on table and column names, since records are read
 * and written through the mappings in tables made by the SQL.
 */
#include "storage/database_schema.hpp"

namespace semilla {

const engine::SqlTable<SessionData>& DatabaseSchema::SessionTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const auto table = engine::SqlTable<SessionData>("SessionData", "id")
                                  .Add("id", &SessionData::id)
                                  .Add("user_id", &SessionData::user_id)
                                  .Add("name", &SessionData::name)
                                  .Add("email", &SessionData::email)
                                  .Add("platform", &SessionData::platform)
                                  .Add("token", &SessionData::token);
    return table;
}

const engine::SqlTable<EvaluationsData>& DatabaseSchema::EvaluationsTable() {
    // A new column has to go into the record, this mapping and the CREATE TABLE text together. A
    // table that already exists does not gain it from that text, because IF NOT EXISTS then skips
    // the statement.
    static const auto table = engine::SqlTable<EvaluationsData>("EvaluationsData", "id")
                                  .Add("id", &EvaluationsData::id)
                                  .Add("code", &EvaluationsData::code)
                                  .Add("date", &EvaluationsData::date)
                                  .Add("birthdate", &EvaluationsData::birthdate)
                                  .Add("name", &EvaluationsData::name)
                                  .Add("school", &EvaluationsData::school)
                                  .Add("gender", &EvaluationsData::gender)
                                  .Add("level", &EvaluationsData::level)
                                  .Add("user_id", &EvaluationsData::user_id)
                                  .Add("evaluationType", &EvaluationsData::evaluationType)
                                  .Add("assessment", &EvaluationsData::assessment)
                                  .Add("status", &EvaluationsData::status)
                                  .Add("evaluationSectionIndex", &EvaluationsData::evaluationSectionIndex)
                                  .Add("additionalInfo", &EvaluationsData::additionalInfo);
    return table;
}

bool DatabaseSchema::CreateTables(engine::SqlDatabase& database) {
    // The second statement runs only if the first succeeded. Success is tested with has_value()
    // because the result holds a number of changes, which may be 0 for a statement that worked.
    // AUTOINCREMENT keeps SQLite from giving a deleted evaluation's id to a later row.
    return database.Execute(
               "CREATE TABLE IF NOT EXISTS SessionData (id INTEGER PRIMARY KEY, user_id INTEGER, name TEXT, "
               "email TEXT, platform TEXT, token TEXT)")
               .has_value() &&
           database.Execute(
               "CREATE TABLE IF NOT EXISTS EvaluationsData (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, "
               "date TEXT, birthdate TEXT, name TEXT, school TEXT, gender TEXT, level TEXT, user_id INTEGER, "
               "evaluationType INTEGER, assessment TEXT, status INTEGER, evaluationSectionIndex INTEGER, "
               "additionalInfo TEXT)")
               .has_value();
}

}  // namespace semilla
