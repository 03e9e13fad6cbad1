// The sign-in and sync half of GameManager: turns server exchanges into application state.

#include <queue>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"
#include "flow/game_manager.hpp"
#include "model/culture_text.hpp"
#include "model/evaluation.hpp"
#include "model/global_data.hpp"
#include "net/evaluation_to_json.hpp"
#include "net/file_to_bytes_helper.hpp"
#include "net/web_request_manager.hpp"
#include "storage/db_handler.hpp"

namespace semilla {
namespace {

// The bytes of a media file; `readable` is false when the file exists but cannot be read.
std::optional<std::vector<std::uint8_t>> ReadMedia(const std::string& path, bool& readable) {
    auto bytes = FileToBytesHelper::ReadFileAsBytes(path);
    readable = bytes || !engine::Files::Exists(path);
    return bytes;
}

// Starts the upload of one row on the server client; false (logged) when the row cannot be
// prepared or sent.
bool StartUpload(WebRequestManager* web, const EvaluationsData& row, UploadCallback uploadEnded,
                 const UiCallback& uiCallback) {
    std::string cannot = "Evaluation row " + std::to_string(row.id) + " cannot be uploaded: ";
    std::optional<Evaluation> evaluation = Evaluation::FromData(row);
    if (!evaluation) {
        engine::Log::Error(cannot + "its stored assessment cannot be read");
        return false;
    }
    const std::string& imagePath = evaluation->Assessment.WriteNameImagePath;
    const std::string& audioPath = evaluation->Assessment.StoryAudioPath;
    bool imageReadable = true;
    bool audioReadable = true;
    auto imageBytes = ReadMedia(imagePath, imageReadable);
    auto audioBytes = ReadMedia(audioPath, audioReadable);
    if (!imageReadable || !audioReadable) {
        engine::Log::Error(cannot + "a media file exists but cannot be read");
        return false;
    }
    if (!web || !GlobalData::Session) {
        engine::Log::Error(cannot + (web ? "nobody is signed in" : "GameManager has no WebRequestManager"));
        return false;
    }
    const SessionData& session = *GlobalData::Session;
    engine::RoutineHandle upload = web->StartRoutine(web->UploadEvaluation(
        EvaluationToJson::SerializeToJson(*evaluation), session.token, std::move(imageBytes),
        engine::Files::FileName(imagePath), std::move(audioBytes), engine::Files::FileName(audioPath),
        session.platform, row, std::move(uploadEnded), uiCallback));
    if (!upload) engine::Log::Error(cannot + "the WebRequestManager is not active");
    return static_cast<bool>(upload);
}

std::unordered_set<std::int32_t> IdsOf(std::queue<std::int32_t> rows) {
    std::unordered_set<std::int32_t> ids;
    for (; !rows.empty(); rows.pop()) ids.insert(rows.front());
    return ids;
}

// The queued row as the database holds it now; nothing (logged) when it is no longer there
// to upload.
std::optional<EvaluationsData> RowToUpload(DBHandler* db, std::int32_t id) {
    std::optional<EvaluationsData> row = db ? db->GetEvaluationWaitingForUpload(id) : std::nullopt;
    if (!row)
        engine::Log::Error("Evaluation row " + std::to_string(id) +
                           " cannot be uploaded: it is no longer waiting in the database");
    return row;
}

}  // namespace

void GameManager::TryToLogIn(std::string email, std::string password,
                             std::function<void(engine::RequestResult)> callback) {
    _loginDelegateHolder = std::move(callback);
    WebRequestManager* web = _webRequestManager.Get();
    engine::Ref<GameManager> self(this);
    auto chainEnded = [self](RequestedInformation rInformation) {
        if (GameManager* manager = self.Get()) manager->ProcessWebRequestResponse(std::move(rInformation));
    };
    if (web && web->StartRoutine(web->StartLoginWebRequest(std::move(email), std::move(password),
                                                           engine::Platform::Get().DeviceUniqueIdentifier(),
                                                           std::move(chainEnded))))
        return;
    engine::Log::Error("GameManager has no active WebRequestManager; the sign-in cannot start");
    if (_loginDelegateHolder) _loginDelegateHolder(engine::RequestResult::ConnectionError);
}

void GameManager::ProcessWebRequestResponse(RequestedInformation rInformation) {
    engine::HttpRequest* request = rInformation.request.get();
    engine::RequestResult result = request ? request->Result() : engine::RequestResult::ConnectionError;
    if (result == engine::RequestResult::Success) {
        std::string error;
        if (auto user = ServerResponse::FromJson(request->ResponseText(), error)) {
            SessionData session(user->id, user->name, rInformation.email, rInformation.platform, rInformation.token);
            if (DBHandler* db = Db()) db->SaveSession(session);
            GlobalData::Session = std::move(session);
            _sceneNavigator.GoToMainMenu();
            return;
        }
        // Nothing is stored from a user record that does not read; the screen must hear of it.
        engine::Log::Warning("Failed to parse JSON: " + error);
        result = engine::RequestResult::DataProcessingError;
    }
    DebugRequestedInformation(rInformation);
    if (_loginDelegateHolder) _loginDelegateHolder(result);
}

void GameManager::DebugRequestedInformation(const RequestedInformation& rInformation) {
    const char* problem = rInformation.token == "fail" ? "There was a problem when requesting the Token from "
                                                       : "There was a problem when trying to get the User from ";
    engine::Log::Warning(problem + ToUpperCulture(rInformation.platform) + " using the email: " +
                         ToUpperCulture(rInformation.email));
    engine::Log::Warning(rInformation.request ? rInformation.request->ResponseText() : std::string());
}

void GameManager::CloseSession() {
    GlobalData::Session.reset();
    // The exchanges of the old session end here: the upload under way is cancelled and the
    // queued ones are never sent with its token. Their rows stay waiting with their files.
    if (WebRequestManager* web = _webRequestManager.Get()) web->StopAllRoutines();
    if (!_evaluationsToSyncQueue.empty())
        engine::Log::Info("Signed out during a sync; " + std::to_string(_evaluationsToSyncQueue.size()) +
                          " evaluation(s) stay waiting for the next sync");
    _evaluationsToSyncQueue = {};
    _syncScreenCallback = nullptr;
    if (DBHandler* db = Db()) db->CloseSession();
    _sceneNavigator.GoToLogin();
}

std::pair<bool, int> GameManager::AreThereEvaluationsToUpload() {
    if (!GlobalData::Session) return {false, 0};
    DBHandler* db = Db();
    if (!db) return {false, 0};
    int count = static_cast<int>(db->GetEvaluationsFromUserID(GlobalData::Session->user_id).size());
    return {count != 0, count};
}

// The row at the front of the queue is the one being uploaded; it leaves the queue when
// its result is in. So a sync is under way exactly while the queue is not empty.
void GameManager::SyncEvaluations(std::function<void(bool)> uiCallback) {
    if (!GlobalData::Session) return;
    DBHandler* db = Db();
    if (!db) return;
    // A screen that asks while a sync runs (a main menu entered again) counted every waiting
    // row, the queued ones included, so from now on it hears each of their results.
    _syncScreenCallback = std::move(uiCallback);
    bool syncUnderWay = !_evaluationsToSyncQueue.empty();
    std::unordered_set<std::int32_t> queued = IdsOf(_evaluationsToSyncQueue);
    for (const EvaluationsData& row : db->GetEvaluationsFromUserID(GlobalData::Session->user_id))
        if (queued.insert(row.id).second) _evaluationsToSyncQueue.push(row.id);
    if (syncUnderWay) {
        engine::Log::Warning("A sync is already under way; the evaluations found join its queue");
        return;
    }
    RemoveMediaOfSyncedRows(*db);
    ProcessNextEvaluation(ToSyncScreen());
}

void GameManager::RemoveMediaOfSyncedRows(DBHandler& db) {
    for (const std::string& path : db.GetMediaPathsOfSyncedEvaluations(GlobalData::Session->user_id))
        if (engine::Files::Exists(path)) {
            engine::Log::Info("Removing " + engine::Files::FileName(path) + ", left by a synced evaluation");
            DeleteFile(path);
        }
}

std::function<void(bool)> GameManager::ToSyncScreen() {
    engine::Ref<GameManager> self(this);
    return [self](bool accepted) {
        if (GameManager* manager = self.Get()) manager->ReportSyncResult(accepted);
    };
}

void GameManager::ReportSyncResult(bool accepted) {
    // A copy: the screen may ask for another sync, which replaces the held callback.
    if (std::function<void(bool)> screen = _syncScreenCallback) screen(accepted);
}

void GameManager::ProcessNextEvaluation(std::function<void(bool)> uiCallback) {
    engine::Ref<GameManager> self(this);
    auto uploadEnded = [self](std::unique_ptr<engine::HttpRequest> request, EvaluationsData eData, UiCallback ui) {
        if (GameManager* manager = self.Get())
            manager->HandleSyncResult(std::move(request), std::move(eData), std::move(ui));
    };
    int notAccepted = 0;
    while (!_evaluationsToSyncQueue.empty()) {
        std::optional<EvaluationsData> row = RowToUpload(Db(), _evaluationsToSyncQueue.front());
        if (row && StartUpload(_webRequestManager.Get(), *row, uploadEnded, uiCallback)) break;
        _evaluationsToSyncQueue.pop();
        ++notAccepted;
    }
    // Each row that could not be sent still gets its one result.
    for (int i = 0; i < notAccepted; ++i)
        if (uiCallback) uiCallback(false);
}

void GameManager::HandleSyncResult(std::unique_ptr<engine::HttpRequest> request, EvaluationsData eData,
                                   std::function<void(bool)> uiCallback) {
    bool accepted = false;
    if (request && request->Result() == engine::RequestResult::Success) {
        std::string error;
        const std::string& body = request->ResponseText();
        if (!body.empty()) {
            accepted = SyncServerResponse::FromJson(body, error).has_value();
            if (!accepted) engine::Log::Warning("Failed to parse JSON: " + error);
        }
    } else {
        engine::Log::Warning("WebRequest error: " + (request ? request->Error() : std::string("no request")));
    }

    bool synced = accepted && MarkSynced(eData);
    if (!_evaluationsToSyncQueue.empty() && _evaluationsToSyncQueue.front() == eData.id)
        _evaluationsToSyncQueue.pop();
    ProcessNextEvaluation(uiCallback);
    if (uiCallback) uiCallback(synced);
}

// The files go only once the row says synced: a row still waiting is uploaded again and
// needs them.
bool GameManager::MarkSynced(const EvaluationsData& eData) {
    DBHandler* db = Db();
    if (!db || !db->UpdateEvaluationStatus(eData.id, k_StatusSynced)) {
        engine::Log::Error("Evaluation row " + std::to_string(eData.id) +
                           " was accepted but its status could not be written; it stays waiting with its files");
        return false;
    }
    if (auto evaluation = Evaluation::FromData(eData)) {
        DeleteFile(evaluation->Assessment.WriteNameImagePath);
        DeleteFile(evaluation->Assessment.StoryAudioPath);
    }
    return true;
}

void GameManager::DeleteFile(const std::string& filePath) {
    if (engine::Files::Exists(filePath)) {
        std::string error;
        switch (engine::Files::Delete(filePath, error)) {
            case engine::Files::DeleteResult::Deleted:
            case engine::Files::DeleteResult::NotFound: return;
            case engine::Files::DeleteResult::IoError:
                engine::Log::Error("IO Exception while deleting file: " + error);
                return;
            case engine::Files::DeleteResult::AccessDenied:
                engine::Log::Error("Unauthorized Access Exception while deleting file: " + error);
                return;
        }
    }
    if (filePath.empty())
        engine::Log::Info("Delete Files: File Path was empty.");
    else
        engine::Log::Warning("Delete Files: File does not exist.");
}

}  // namespace semilla
