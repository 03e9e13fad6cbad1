#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "model/evaluation.hpp"
#include "model/evaluations_data.hpp"
#include "model/session_data.hpp"

namespace engine {
class SqlConnection;
class SqlDatabase;
}  // namespace engine

namespace semilla {

// The one component that touches the local database: the signed-in evaluator's session
// row and one row per evaluation. Both tables are created on first use when missing.
// The session token is stored sealed by the key store and opened when the row is read.
// Database failures are logged and come back as empty results; the writers of evaluation
// rows say whether they wrote.
class DBHandler : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<DBHandler>& type);

    void SaveSession(const SessionData& session);
    void CloseSession();
    bool CheckIfSessionIsSaved();
    // The stored session with its token opened; empty when none is stored or its token
    // cannot be opened (damaged, or the key is gone), which counts as signed out.
    std::optional<SessionData> GetSavedSession();

    // True when a new evaluation's row can be inserted now; logged otherwise (a damaged
    // file, a read-only file or folder, a table that lacks a column, a lock held elsewhere).
    bool CanStoreEvaluations();

    // The id of the new row; 0 when it could not be inserted.
    std::int64_t SaveEvaluation(const Evaluation& evaluation);
    // Each update is true when it changed exactly the one row.
    bool UpdateEvaluationAssessment(const Evaluation& evaluation, std::int64_t evaluationRowID);
    bool UpdateEvaluationSectionIndex(int sectionIndex, std::int64_t evaluationRowID);
    bool UpdateEvaluationStatus(int id, int status);

    // The evaluator's finished rows, waiting for upload. Rows whose assessment text
    // cannot be read are left out (logged): they are never uploaded.
    std::vector<EvaluationsData> GetEvaluationsFromUserID(int user_id);
    // The media paths (name image, story recording; empty when never made) that the
    // evaluator's rows accepted by the server still name, read by the database itself so
    // that no accepted row is loaded.
    std::vector<std::string> GetMediaPathsOfSyncedEvaluations(int user_id);
    // The finished row with this id, waiting for upload, when its assessment text can be read.
    std::optional<EvaluationsData> GetEvaluationWaitingForUpload(std::int32_t id);
    // The first unfinished row with this child code whose assessment text can be read.
    std::pair<bool, EvaluationsData> GetEvaluationByCodeThatHasntBeenFinished(const std::string& code);

    void CloseAndDispose();

private:
    // The connection's database with both tables in place; null (logged) otherwise.
    engine::SqlDatabase* Database();
    // Keeps the rows whose assessment text reads back; logs the others.
    static std::vector<EvaluationsData> ReadableRows(std::vector<EvaluationsData> rows);

    engine::Ref<engine::SqlConnection> _dbManager;
    engine::SqlDatabase* _tablesReadyIn = nullptr;
};

}  // namespace semilla
