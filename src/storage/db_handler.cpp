/*
 * Stores and reads the session and the evaluation rows of the local database. Operations on rows
 * first ask Database() for a database with its tables in place and give up when there is none. The
 * session token is sealed on the way in and opened on the way out, while evaluations returned as
 * records pass through ReadableRows. A row's status decides which query finds it: unfinished,
 * finished and waiting for upload, or synced. CloseAndDispose drops the connection, after which
 * later calls find no database.
 */
#include "storage/db_handler.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "storage/database_schema.hpp"

namespace semilla {

namespace {
constexpr const char* k_SelectSessions = "SELECT * FROM SessionData";
constexpr const char* k_DeleteSession = "DELETE FROM SessionData WHERE id = ?";
constexpr const char* k_UpdateAssessment = "UPDATE EvaluationsData SET assessment = ? WHERE id = ?";
constexpr const char* k_UpdateSectionIndex = "UPDATE EvaluationsData SET evaluationSectionIndex = ? WHERE id = ?";
constexpr const char* k_UpdateStatus = "UPDATE EvaluationsData SET status = ? WHERE id = ?";
constexpr const char* k_SelectByUserAndStatus = "SELECT * FROM EvaluationsData WHERE user_id = ? AND status = ?";
// An assessment text that is not JSON gives no paths rather than failing the query.
constexpr const char* k_SelectSyncedMediaPaths =
    "SELECT json_extract(assessment, '$.WriteNameImagePath'), json_extract(assessment, '$.StoryAudioPath') "
    "FROM EvaluationsData WHERE user_id = ? AND status = ? AND json_valid(assessment)";
constexpr const char* k_SelectByCodeAndStatus = "SELECT * FROM EvaluationsData WHERE code = ? AND status = ?";
constexpr const char* k_SelectByIdAndStatus = "SELECT * FROM EvaluationsData WHERE id = ? AND status = ?";
// IMMEDIATE makes SQLite take the write lock here and not at the first write, so a lock held
// elsewhere already shows when the transaction begins.
constexpr const char* k_BeginWrite = "BEGIN IMMEDIATE";
constexpr const char* k_Rollback = "ROLLBACK";

// Sealing and opening both go through this one folder; a token sealed with keys from another place
// could not be opened again.
engine::KeyStore TokenKeys() { return engine::KeyStore(engine::KeyStore::DefaultFolder()); }

// No result means the statement failed, and 0 changes means no row has the given id; the updates
// treat both as failure.
bool ChangedOneRow(const std::optional<int>& changes) { return changes && *changes == 1; }
}  // namespace

void DBHandler::Describe(engine::TypeBuilder<DBHandler>& type) { type.Field("_dbManager", &DBHandler::_dbManager); }

engine::SqlDatabase* DBHandler::Database() {
    engine::SqlConnection* connection = _dbManager.Get();
    if (!connection) {
        engine::Log::Error("DBHandler has no database connection set");
        return nullptr;
    }
    engine::SqlDatabase* database = connection->Database();
    if (!database) return nullptr;
    // Tables are checked once for each database the connection hands out. The pointer is stored
    // only after CreateTables succeeds, so a failed attempt is repeated on the next call, and a
    // different database is checked anew.
    if (database != _tablesReadyIn) {
        if (!DatabaseSchema::CreateTables(*database)) return nullptr;
        _tablesReadyIn = database;
    }
    return database;
}

// A trial row inserted and rolled back at once: it fails wherever an evaluation's row would,
// and leaves nothing behind (the row ids included).
bool DBHandler::CanStoreEvaluations() {
    engine::SqlDatabase* database = Database();
    // Each flag needs the one before it: without a database nothing is begun, and without a begun
    // transaction nothing is inserted, so the trial row can never be written outside a
    // transaction.
    const bool began = database && database->Execute(k_BeginWrite);
    const bool inserted = began && database->InsertRecord(DatabaseSchema::EvaluationsTable(), EvaluationsData{}, true);
    // Runs whether or not the insert worked, because a transaction left open would keep the write
    // lock.
    if (began) database->Execute(k_Rollback);
    if (inserted) return true;
    engine::Log::Error("The local database cannot store evaluations now");
    return false;
}

void DBHandler::SaveSession(const SessionData& session) {
    engine::SqlDatabase* database = Database();
    if (!database) return;
    auto existing = database->Query(k_SelectSessions);
    if (!existing) return;
    // Sealing comes before any write, so a failure here leaves the previously stored session as it
    // was.
    auto sealedToken = TokenKeys().Seal(session.token);
    if (!sealedToken) {
        engine::Log::Error("The session token cannot be protected, so the session is not stored");
        return;
    }
    // The token is replaced in a copy, so the caller's session keeps its readable token.
    SessionData stored = session;
    stored.token = std::move(*sealedToken);
    const auto& table = DatabaseSchema::SessionTable();
    if (existing->empty()) {
        database->InsertRecord(table, stored, false);
        return;
    }
    engine::Log::Warning(
        "You Are trying to Insert a new Session but there is already a session saved./nThe new session will "
        "overwrite the existing session.");
    database->UpdateRecord(table, stored);
}

void DBHandler::CloseSession() {
    // Relies on the session being stored with id 1; a row under another id would stay.
    if (engine::SqlDatabase* database = Database()) database->Execute(k_DeleteSession, {std::int64_t{1}});
}

bool DBHandler::CheckIfSessionIsSaved() {
    engine::SqlDatabase* database = Database();
    if (!database) return false;
    auto rows = database->Query(k_SelectSessions);
    // Tells only that a row exists. The token is not opened, so GetSavedSession can still come
    // back empty after a true here.
    return rows && !rows->empty();
}

std::optional<SessionData> DBHandler::GetSavedSession() {
    engine::SqlDatabase* database = Database();
    if (!database) return std::nullopt;
    auto sessions = database->Query(DatabaseSchema::SessionTable(), k_SelectSessions);
    if (!sessions || sessions->empty()) return std::nullopt;
    SessionData session = sessions->front();
    // A token that cannot be opened empties the result but leaves the row in the table, where the
    // next SaveSession finds it and takes the update path.
    auto token = TokenKeys().Open(session.token);
    if (!token) {
        engine::Log::Warning(
            "The stored session cannot be used: its token cannot be decrypted (damaged, or the key is gone)");
        return std::nullopt;
    }
    session.token = std::move(*token);
    return session;
}

std::int64_t DBHandler::SaveEvaluation(const Evaluation& evaluation) {
    engine::SqlDatabase* database = Database();
    if (!database) return 0;
    auto id = database->InsertRecord(DatabaseSchema::EvaluationsTable(), evaluation.CreateEvaluationData(), true);
    if (!id) engine::Log::Error("The evaluation of " + evaluation.Name + " could not be stored");
    // 0 cannot be mistaken for a real row, since SQLite's automatic ids start at 1.
    return id.value_or(0);
}

bool DBHandler::UpdateEvaluationAssessment(const Evaluation& evaluation, std::int64_t evaluationRowID) {
    engine::SqlDatabase* database = Database();
    if (database) {
        std::vector<engine::SqlValue> parameters;  // built in place: the text is the bulk of the write
        parameters.reserve(2);
        // The order follows the question marks: text first, then row id. The temporary text is
        // moved into the vector, whereas a braced list would copy it.
        parameters.emplace_back(evaluation.Assessment.ToStoredText());
        parameters.emplace_back(evaluationRowID);
        if (ChangedOneRow(database->Execute(k_UpdateAssessment, parameters))) return true;
    }
    // Reached both without a database and when the update did not change exactly one row.
    engine::Log::Error("There was an error trying to Update the EvaluationsData from: " + evaluation.Name +
                       ". The evaluation RowID that was try was: " + std::to_string(evaluationRowID) + ".");
    return false;
}

bool DBHandler::UpdateEvaluationSectionIndex(int sectionIndex, std::int64_t evaluationRowID) {
    engine::SqlDatabase* database = Database();
    if (database && ChangedOneRow(database->Execute(k_UpdateSectionIndex,
                                                    {std::int64_t{sectionIndex}, evaluationRowID})))
        return true;
    engine::Log::Error(
        "There was an error trying to Update the Evaluations Section Index. The evaluation RowID that was try was: " +
        std::to_string(evaluationRowID) + ".");
    return false;
}

bool DBHandler::UpdateEvaluationStatus(int id, int status) {
    engine::SqlDatabase* database = Database();
    // The statement takes the status first and the id second, the reverse of this method's
    // parameters. Both are integers, so a swap would compile and update the wrong row.
    if (database && ChangedOneRow(database->Execute(k_UpdateStatus, {std::int64_t{status}, std::int64_t{id}})))
        return true;
    engine::Log::Error("There was an error trying to Update the EvaluationsData. The evaluation id that was try was: " +
                       std::to_string(id) + ".");
    return false;
}

std::vector<EvaluationsData> DBHandler::ReadableRows(std::vector<EvaluationsData> rows) {
    std::vector<EvaluationsData> readable;
    for (EvaluationsData& row : rows) {
        std::string error;
        // Parsing serves only as a test: the result is dropped and the row keeps its stored text.
        // Of three rows with an unreadable second one, the first and third are returned in that
        // order.
        if (AssessmentsStorage::FromStoredText(row.assessment, error)) {
            readable.push_back(std::move(row));
            continue;
        }
        engine::Log::Error("Evaluation row " + std::to_string(row.id) + " (code \"" + row.code +
                           "\") is left untouched: its assessment text cannot be read (" + error + ")");
    }
    return readable;
}

std::vector<EvaluationsData> DBHandler::GetEvaluationsFromUserID(int user_id) {
    engine::SqlDatabase* database = Database();
    if (!database) return {};
    // Once UpdateEvaluationStatus sets a row to synced it no longer matches here, and
    // GetMediaPathsOfSyncedEvaluations starts to find it.
    auto rows = database->Query(DatabaseSchema::EvaluationsTable(), k_SelectByUserAndStatus,
                                {std::int64_t{user_id}, std::int64_t{k_StatusFinished}});
    if (!rows) return {};
    return ReadableRows(std::move(*rows));
}

std::vector<std::string> DBHandler::GetMediaPathsOfSyncedEvaluations(int user_id) {
    engine::SqlDatabase* database = Database();
    if (!database) return {};
    auto rows = database->Query(k_SelectSyncedMediaPaths, {std::int64_t{user_id}, std::int64_t{k_StatusSynced}});
    if (!rows) return {};
    std::vector<std::string> paths;
    // A path missing from the JSON arrives as SQL NULL, which is not a string and is skipped, as
    // is an empty text. A row with both paths followed by one with only a recording gives three
    // entries: image, recording, recording.
    for (const engine::SqlRow& row : *rows)
        for (const engine::SqlValue& value : row.Values())
            if (const auto* path = std::get_if<std::string>(&value); path && !path->empty()) paths.push_back(*path);
    return paths;
}

std::optional<EvaluationsData> DBHandler::GetEvaluationWaitingForUpload(std::int32_t id) {
    engine::SqlDatabase* database = Database();
    if (!database) return std::nullopt;
    // The id alone would match at most one row; the status is added so that an unfinished or
    // already synced evaluation gives nothing.
    auto rows = database->Query(DatabaseSchema::EvaluationsTable(), k_SelectByIdAndStatus,
                                {std::int64_t{id}, std::int64_t{k_StatusFinished}});
    if (!rows) return std::nullopt;
    auto readable = ReadableRows(std::move(*rows));
    if (readable.empty()) return std::nullopt;
    return std::move(readable.front());
}

std::pair<bool, EvaluationsData> DBHandler::GetEvaluationByCodeThatHasntBeenFinished(const std::string& code) {
    engine::SqlDatabase* database = Database();
    if (!database) return {false, {}};
    auto rows = database->Query(DatabaseSchema::EvaluationsTable(), k_SelectByCodeAndStatus,
                                {code, std::int64_t{k_StatusUnfinished}});
    if (!rows) return {false, {}};
    // Filtering comes before the first row is taken, so an unreadable row does not hide a readable
    // one with the same code. The query sets no order, so which row counts as first is up to the
    // database.
    auto readable = ReadableRows(std::move(*rows));
    if (readable.empty()) return {false, {}};
    return {true, std::move(readable.front())};
}

void DBHandler::CloseAndDispose() {
    // Forgotten along with the connection: a later database at the same address would otherwise
    // pass for one whose tables are ready, and CreateTables would be skipped.
    _tablesReadyIn = nullptr;
    if (engine::SqlConnection* connection = _dbManager.Get()) connection->Close();
    _dbManager.Reset();
}

}  // namespace semilla
