#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "flow/scene_navigator.hpp"
#include "model/evaluations_data.hpp"
#include "model/sections.hpp"

namespace engine {
class HttpRequest;
enum class RequestResult;
}  // namespace engine

namespace semilla {

class DBHandler;
class WebRequestManager;
struct RequestedInformation;

// Walks an evaluation from section to section: creates it, stores its row, opens each
// section's scene (or the video before it) in its type's order, receives the answers,
// writes them and the position reached, resumes an unfinished evaluation and ends it.
// Lives on the persistent object; scenes reach it through Instance().
class GameManager : public engine::Behaviour {
public:
    static GameManager* Instance() { return instance.Get(); }
    static void Describe(engine::TypeBuilder<GameManager>& type);
    // The section orders start as the standard orders; scene data may replace them.
    GameManager();
    ~GameManager() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Evaluation flow
    void CreateNewEvaluation(std::string code, std::string birthDate, std::string name, std::string school,
                             std::string gender, std::string level);
    // True when the evaluation is under way (started now, or by an earlier call); false,
    // logged, when it cannot start: nothing is opened and the evaluation waits for another try.
    bool AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType evaluationType);
    // True when the evaluation's row was inserted and its id kept.
    bool SaveEvaluationToDB();
    void StartEvaluation();
    // True when the database can store evaluations now; logged otherwise.
    bool CanStoreEvaluations();
    std::pair<bool, EvaluationsData> CheckCodeForUnfinishedTest(const std::string& code);
    void RestartUnfinishedEvaluation(const EvaluationsData& eData);
    void SetUnfinishTestAsSync(int id);
    void SaveAnswer(Sections section, int questionNumber, const std::string& answer, const std::string& answerDetail);
    void SaveWriteNamePath(const std::string& witeNamePath);
    void SaveStoryAudioPath(const std::string& storyAudioPath);
    void UpdateEvaluationAssessment();
    void UpdateEvaluationSectionIndex();
    void CurrentSectionHasEnded();
    bool ThisSectionHasAVideo() const;
    void VideoHasEnded();
    void EndEvaluation();

    // Sign-in and sync (defined in game_manager_sync.cpp)
    void TryToLogIn(std::string email, std::string password, std::function<void(engine::RequestResult)> callback);
    void ProcessWebRequestResponse(RequestedInformation rInformation);
    void DebugRequestedInformation(const RequestedInformation& rInformation);
    void CloseSession();
    std::pair<bool, int> AreThereEvaluationsToUpload();
    // The screen that asked last receives every result from then on, the upload under way included.
    void SyncEvaluations(std::function<void(bool)> uiCallback);
    void ProcessNextEvaluation(std::function<void(bool)> uiCallback);
    void HandleSyncResult(std::unique_ptr<engine::HttpRequest> request, EvaluationsData eData,
                          std::function<void(bool)> uiCallback);
    void DeleteFile(const std::string& filePath);

    // The position of the current section in the running evaluation's order.
    int CurrentSectionIndex() const { return _currentEvaluationSectionIndex; }

private:
    static constexpr EvaluationType k_EvaluationTypes[] = {EvaluationType::Complete, EvaluationType::Verbal,
                                                          EvaluationType::Math};

    // The order of a type; null for a value that has none.
    const std::vector<Sections>* OrderFor(EvaluationType type) const;
    std::vector<Sections>* OrderFor(EvaluationType type);
    // Content check: each order that cannot be played.
    void CheckContent(std::vector<std::string>& problems) const;
    // The menus, the video scene and the scenes of every section of the orders.
    std::vector<std::string> ScenesItLoads() const;
    // The order of a type if it can be played; logs why not otherwise.
    const std::vector<Sections>* PlayableOrderFor(EvaluationType type) const;
    // Empties each order that cannot be played, logging why.
    void RejectUnplayableOrders();
    // True when the flow has an evaluation and an order to walk; logs the caller otherwise.
    bool HasRunningEvaluation(const char* operation) const;
    // Moves to the next step of the order and stores the index; ends the evaluation and
    // returns false when the order is done.
    bool AdvanceSection();
    DBHandler* Db() const;
    // A callback that hands each upload result to the screen that asked for the sync last.
    std::function<void(bool)> ToSyncScreen();
    void ReportSyncResult(bool accepted);
    // Marks an accepted row synced and then removes its media files; false (logged, files
    // kept) when the status cannot be written.
    bool MarkSynced(const EvaluationsData& eData);
    // Removes the media files that accepted rows still have: the app stopped between
    // writing the status and deleting them.
    void RemoveMediaOfSyncedRows(DBHandler& db);

    engine::Ref<WebRequestManager> _webRequestManager;
    engine::Ref<DBHandler> _dbHandler;
    std::vector<Sections> _fullEvaluationSectionsOrder;
    std::vector<Sections> _verbalEvaluationSectionsOrder;
    std::vector<Sections> _mathEvaluationSectionsOrder;
    const std::vector<Sections>* _currentEvaluationSectionsOrder = nullptr;
    int _currentEvaluationSectionIndex = 0;
    SceneNavigator _sceneNavigator;
    std::function<void(engine::RequestResult)> _loginDelegateHolder;
    // The ids of the rows still to upload; each row is read when its turn comes, so a sync
    // holds one evaluation at a time however many are waiting.
    std::queue<std::int32_t> _evaluationsToSyncQueue;
    // The callback of the screen that asked for the sync last; dropped when its scene is replaced.
    std::function<void(bool)> _syncScreenCallback;
    int _sceneLoadedToken = 0;

    // Weak, so an instance torn down without OnDestroy (engine shutdown) never dangles.
    static inline engine::Ref<GameManager> instance;
};

}  // namespace semilla
