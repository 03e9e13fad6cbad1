/*
 * Drives an evaluation through a list of sections, with the running state split between GlobalData
 * (evaluation, row id, current section) and this object (the order being walked and the index in
 * it). Creating an evaluation fills memory; choosing its type inserts the row and then sets the
 * order, which is what makes it count as running. Scenes report back through
 * CurrentSectionHasEnded and VideoHasEnded, which move the index and pick the next scene. Answers
 * gather in memory until UpdateEvaluationAssessment writes them. A resumed evaluation joins the
 * same loop at its stored index, and EndEvaluation clears both halves of the state.
 */
#include "flow/game_manager.hpp"

#include <set>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "flow/section_order.hpp"
#include "model/global_data.hpp"
#include "net/web_request_manager.hpp"
#include "storage/db_handler.hpp"

namespace semilla {

namespace {

constexpr const char* k_UnknownType = "Someone added a new EvaluationType and forgot to add it to this function";

// Row id 0 stands for "no row stored". This only warns: the callers go on to attempt their write
// with that id.
void WarnIfRowIdUnset() {
    if (GlobalData::CurrentEvaluationRowID == 0)
        engine::Log::Warning("Current Evaluation Row ID was never set or was corrupted");
}

}  // namespace

void GameManager::Describe(engine::TypeBuilder<GameManager>& type) {
    type.Field("_webRequestManager", &GameManager::_webRequestManager)
        .Field("_dbHandler", &GameManager::_dbHandler)
        .Field("_fullEvaluationSectionsOrder", &GameManager::_fullEvaluationSectionsOrder)
        .Field("_verbalEvaluationSectionsOrder", &GameManager::_verbalEvaluationSectionsOrder)
        .Field("_mathEvaluationSectionsOrder", &GameManager::_mathEvaluationSectionsOrder)
        .CheckContent(&GameManager::CheckContent)
        .ScenesItLoads(&GameManager::ScenesItLoads);
}

GameManager::GameManager()
    : _fullEvaluationSectionsOrder(DefaultSectionOrder(EvaluationType::Complete)),
      _verbalEvaluationSectionsOrder(DefaultSectionOrder(EvaluationType::Verbal)),
      _mathEvaluationSectionsOrder(DefaultSectionOrder(EvaluationType::Math)) {}

GameManager::~GameManager() = default;

void GameManager::Awake() {
    if (instance && instance.Get() != this) {
        // A second manager removes its whole game object and returns before subscribing, so the
        // first one keeps its state and stays the one that Instance() gives.
        engine::Destroy(GetGameObject());
        return;
    }
    instance = engine::Ref<GameManager>(this);
    // Runs before Start opens any scene, so no evaluation can hold a pointer to an order while it
    // is being emptied.
    RejectUnplayableOrders();
    // A screen's sync callback lives as long as its scene; a load that fails keeps both.
    _sceneLoadedToken = engine::Engine::Instance().Scenes().SceneLoaded.Subscribe(
        [this](const std::string&) { _syncScreenCallback = nullptr; });
}

void GameManager::Start() {
    // Keeps a rejected duplicate from navigating a second time.
    if (instance.Get() != this) return;
    engine::Platform::Get().SetKeepAwake(true);
    DBHandler* db = Db();
    if (db && db->CheckIfSessionIsSaved()) {
        // A session reported as saved may still fail to load; control then falls through to the
        // login scene.
        if (auto session = db->GetSavedSession()) {
            GlobalData::Session = std::move(*session);
            _sceneNavigator.GoToMainMenu();
            return;
        }
    }
    _sceneNavigator.GoToLogin();
}

void GameManager::OnDestroy() {
    // A duplicate destroyed by Awake comes through here too. It must not reset the reference to
    // the real manager, and it has no subscription to remove.
    if (instance.Get() != this) return;
    instance.Reset();
    if (engine::Engine::Exists()) engine::Engine::Instance().Scenes().SceneLoaded.Unsubscribe(_sceneLoadedToken);
}

void GameManager::RejectUnplayableOrders() {
    for (EvaluationType type : k_EvaluationTypes) {
        std::vector<Sections>& order = *OrderFor(type);
        std::string problem = SectionOrderProblem(order, type);
        if (problem.empty()) continue;
        engine::Log::Error("The section order of evaluation type " + engine::EnumName(type) +
                           " is rejected: " + problem + ". Evaluations of that type cannot be played.");
        // An empty order is the mark for "not playable" that PlayableOrderFor tests later. The
        // vector is emptied in place, so the other evaluation types stay usable.
        order.clear();
    }
}

// Uses the same test as RejectUnplayableOrders but only reports: the orders are left as they are.
void GameManager::CheckContent(std::vector<std::string>& problems) const {
    for (EvaluationType type : k_EvaluationTypes) {
        std::string problem = SectionOrderProblem(*OrderFor(type), type);
        if (!problem.empty())
            problems.push_back("the section order of " + engine::EnumName(type) + " cannot be played: " + problem);
    }
}

std::vector<std::string> GameManager::ScenesItLoads() const {
    // A set, because the orders share sections and several sections may map to one scene; the
    // result has no duplicates and is sorted by name.
    std::set<std::string> scenes = {SceneNavigator::k_Login, SceneNavigator::k_MainMenu, SceneNavigator::k_Videos};
    for (EvaluationType type : k_EvaluationTypes)
        for (Sections section : *OrderFor(type))
            if (auto scene = SceneNavigator::GetSceneName(section)) scenes.insert(*scene);
    return {scenes.begin(), scenes.end()};
}

// The pointer leads to a member vector, so it stays valid as long as this manager does, and
// _currentEvaluationSectionsOrder can hold it without owning anything.
const std::vector<Sections>* GameManager::OrderFor(EvaluationType type) const {
    switch (type) {
        case EvaluationType::Math: return &_mathEvaluationSectionsOrder;
        case EvaluationType::Verbal: return &_verbalEvaluationSectionsOrder;
        case EvaluationType::Complete: return &_fullEvaluationSectionsOrder;
    }
    return nullptr;
}

std::vector<Sections>* GameManager::OrderFor(EvaluationType type) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away is allowed because the object here is not const.
    return const_cast<std::vector<Sections>*>(std::as_const(*this).OrderFor(type));
}

const std::vector<Sections>* GameManager::PlayableOrderFor(EvaluationType type) const {
    const std::vector<Sections>* order = OrderFor(type);
    if (!order) {
        engine::Log::Error(k_UnknownType);
        return nullptr;
    }
    if (order->empty()) {
        engine::Log::Error("There is no playable section order for evaluation type " + engine::EnumName(type));
        return nullptr;
    }
    return order;
}

bool GameManager::HasRunningEvaluation(const char* operation) const {
    // Both are needed: after CreateNewEvaluation the evaluation exists, but its order stays null
    // until a type has been chosen and the row stored.
    if (GlobalData::CurrentEvaluation && _currentEvaluationSectionsOrder) return true;
    engine::Log::Error(std::string(operation) + " was called but no evaluation is running");
    return false;
}

DBHandler* GameManager::Db() const {
    DBHandler* db = _dbHandler.Get();
    if (!db) engine::Log::Error("GameManager has no DBHandler set");
    return db;
}

// Builds the evaluation in memory only; no type is chosen and no row inserted yet. Without a
// session it returns before clearing anything, because the new evaluation takes its user id from
// the session.
void GameManager::CreateNewEvaluation(std::string code, std::string birthDate, std::string name, std::string school,
                                      std::string gender, std::string level) {
    if (!GlobalData::Session) {
        engine::Log::Error("You are trying to create an Evaluation but there is no Session on.");
        return;
    }
    GlobalData::ClearEvaluation();
    // Cleared along with the old evaluation, otherwise HasRunningEvaluation would pair the new
    // evaluation with the previous order.
    _currentEvaluationSectionsOrder = nullptr;
    GlobalData::CurrentEvaluation = std::make_shared<Evaluation>(
        std::move(code), Evaluation::LocalNow(), std::move(birthDate), std::move(name), std::move(school),
        std::move(gender), std::move(level), GlobalData::Session->user_id, AssessmentsStorage{}, k_StatusUnfinished);
}

bool GameManager::AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType evaluationType) {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("An evaluation type was chosen but no evaluation has been created");
        return false;
    }
    // A non-zero row id means the row is already stored. A repeated choice, such as a second press
    // of the button, gets true without inserting another row or going back to the first section.
    if (GlobalData::CurrentEvaluationRowID != 0) {
        engine::Log::Warning("The current evaluation has already started; its type is not chosen again");
        return true;
    }
    // Set before the save, so that the evaluation handed to the database carries its type.
    GlobalData::CurrentEvaluation->EvaluationType = evaluationType;
    const std::vector<Sections>* order = PlayableOrderFor(evaluationType);
    // Without its row every answer would be lost, so the child does not begin.
    if (!order || !SaveEvaluationToDB()) return false;
    // Set only once the row exists. After a failed save the order stays null and the row id 0, so
    // the evaluation is not running and the same call can be tried again.
    _currentEvaluationSectionsOrder = order;
    StartEvaluation();
    return true;
}

bool GameManager::SaveEvaluationToDB() {
    if (!GlobalData::CurrentEvaluation) return false;
    DBHandler* db = Db();
    // Overwrites the id even on failure: 0 is stored when there is no database handler or when it
    // returns 0.
    GlobalData::CurrentEvaluationRowID = db ? db->SaveEvaluation(*GlobalData::CurrentEvaluation) : 0;
    if (GlobalData::CurrentEvaluationRowID != 0) return true;
    engine::Log::Error("The evaluation of " + GlobalData::CurrentEvaluation->Name +
                       " is not started: its row could not be stored");
    return false;
}

bool GameManager::CanStoreEvaluations() {
    DBHandler* db = Db();
    return db && db->CanStoreEvaluations();
}

void GameManager::StartEvaluation() {
    if (!HasRunningEvaluation("StartEvaluation")) return;
    _currentEvaluationSectionIndex = 0;
    // front() needs a non-empty order, which PlayableOrderFor has ensured for any order that gets
    // this far. The video scene is opened for the first step whatever section it is.
    GlobalData::CurrentSection = _currentEvaluationSectionsOrder->front();
    _sceneNavigator.GoToVideoScene();
}

std::pair<bool, EvaluationsData> GameManager::CheckCodeForUnfinishedTest(const std::string& code) {
    DBHandler* db = Db();
    if (!db) return {false, {}};
    return db->GetEvaluationByCodeThatHasntBeenFinished(code);
}

// Checks the row on local copies first, so a row that is refused leaves the evaluation in
// GlobalData and the current index untouched.
void GameManager::RestartUnfinishedEvaluation(const EvaluationsData& eData) {
    auto evaluation = Evaluation::FromData(eData);
    if (!evaluation) {
        engine::Log::Error("The evaluation of row " + std::to_string(eData.id) + " cannot be resumed");
        return;
    }
    const std::vector<Sections>* order = PlayableOrderFor(evaluation->EvaluationType);
    if (!order) return;
    int index = evaluation->EvaluationSectionIndex;
    if (index < 0) {
        engine::Log::Error("The evaluation of row " + std::to_string(eData.id) + " cannot be resumed: its section index " +
                           std::to_string(index) + " is negative");
        return;
    }
    // The state is set before the range test because EndEvaluation works on the current evaluation
    // and its row id. In an order of five, finishing the section at index 4 stores 5; a row left
    // with 5 is ended below instead of being read past the end.
    _currentEvaluationSectionIndex = index;
    _currentEvaluationSectionsOrder = order;
    GlobalData::CurrentEvaluation = std::make_shared<Evaluation>(std::move(*evaluation));
    GlobalData::CurrentEvaluationRowID = eData.id;
    if (static_cast<std::size_t>(index) >= order->size()) {
        // Stopped between the last index write and the status write: it was played to the end.
        engine::Log::Warning("The evaluation of row " + std::to_string(eData.id) +
                             " had already passed its last section; it is finished now");
        EndEvaluation();
        return;
    }
    GlobalData::CurrentSection = (*order)[static_cast<std::size_t>(index)];
    // Tests IsVideoStep, not ThisSectionHasAVideo as CurrentSectionHasEnded does, so a section
    // that only the latter accepts goes straight to its own scene when resumed.
    if (IsVideoStep(GlobalData::CurrentSection))
        _sceneNavigator.GoToVideoScene();
    else
        _sceneNavigator.GoToSceneBySection(GlobalData::CurrentSection);
}

void GameManager::SetUnfinishTestAsSync(int id) {
    if (DBHandler* db = Db()) db->UpdateEvaluationStatus(id, k_StatusSynced);
}

// Changes the evaluation in memory; the row gets the answer at the next
// UpdateEvaluationAssessment, which CurrentSectionHasEnded calls. Answering the same question
// again replaces the earlier answer.
void GameManager::SaveAnswer(Sections section, int questionNumber, const std::string& answer,
                             const std::string& answerDetail) {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("An answer of " + engine::EnumName(section) + " was given but no evaluation is running");
        return;
    }
    SectionAssessment* list = GlobalData::CurrentEvaluation->Assessment.ListOf(section);
    if (!list) {
        engine::Log::Warning("You are trying to save " + engine::EnumName(section) +
                             ", but that Secction is not eligible to be save by this method");
        return;
    }
    // Question numbers start at 1 and slots at 0: in a list of 10, questions 1 to 10 go to slots 0
    // to 9, while 0 and 11 are refused. The test for less than 1 comes first, so a negative number
    // is never cast to an unsigned one.
    if (questionNumber < 1 || static_cast<std::size_t>(questionNumber) > list->Answers.size()) {
        engine::Log::Error("Question " + std::to_string(questionNumber) + " of " + engine::EnumName(section) +
                           " is outside its list of " + std::to_string(list->Answers.size()) +
                           " items; the answer is not stored");
        return;
    }
    Answer& item = list->Answers[static_cast<std::size_t>(questionNumber - 1)];
    item.answer = answer;
    item.answer_detail = answerDetail;
}

void GameManager::SaveWriteNamePath(const std::string& witeNamePath) {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("The name-writing image path was given but no evaluation is running");
        return;
    }
    // Held in memory like the answers, and handed to the database with the next assessment update.
    GlobalData::CurrentEvaluation->Assessment.WriteNameImagePath = witeNamePath;
}

void GameManager::SaveStoryAudioPath(const std::string& storyAudioPath) {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("The story recording path was given but no evaluation is running");
        return;
    }
    GlobalData::CurrentEvaluation->Assessment.StoryAudioPath = storyAudioPath;
}

void GameManager::UpdateEvaluationAssessment() {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("UpdateEvaluationAssessment was called but no evaluation is running");
        return;
    }
    WarnIfRowIdUnset();
    if (DBHandler* db = Db()) db->UpdateEvaluationAssessment(*GlobalData::CurrentEvaluation, GlobalData::CurrentEvaluationRowID);
}

void GameManager::UpdateEvaluationSectionIndex() {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("UpdateEvaluationSectionIndex was called but no evaluation is running");
        return;
    }
    // Copies the manager's index into the evaluation, so that the object in memory and its row
    // name the same position.
    GlobalData::CurrentEvaluation->EvaluationSectionIndex = _currentEvaluationSectionIndex;
    WarnIfRowIdUnset();
    if (DBHandler* db = Db()) db->UpdateEvaluationSectionIndex(_currentEvaluationSectionIndex, GlobalData::CurrentEvaluationRowID);
}

void GameManager::CurrentSectionHasEnded() {
    if (!HasRunningEvaluation("CurrentSectionHasEnded")) return;
    // Answers are written before the index moves. If the app stops between the two writes, the
    // stored index still points at this section, so it is played again rather than passed over
    // with its answers missing.
    UpdateEvaluationAssessment();
    // False means EndEvaluation has already cleared the evaluation and opened the main menu; going
    // on would open a second scene.
    if (!AdvanceSection()) return;
    if (ThisSectionHasAVideo())
        _sceneNavigator.GoToVideoScene();
    else
        _sceneNavigator.GoToSceneBySection(GlobalData::CurrentSection);
}

// Tells whether the video scene comes before the current section's own scene. Math_Market has a
// video only in a complete evaluation. StartVideo is not listed: as a first step it is opened by
// StartEvaluation, which does not ask here.
bool GameManager::ThisSectionHasAVideo() const {
    switch (GlobalData::CurrentSection) {
        case Sections::Verbal_UnderSea:
        case Sections::Verbal_Space:
        case Sections::EndVerbalVideo:
        case Sections::Math_UnderSea:
        case Sections::Math_Space:
        case Sections::EndTest: return true;
        case Sections::Math_Market:
            return GlobalData::CurrentEvaluation &&
                   GlobalData::CurrentEvaluation->EvaluationType == EvaluationType::Complete;
        default: return false;
    }
}

void GameManager::VideoHasEnded() {
    if (!HasRunningEvaluation("VideoHasEnded")) return;
    Sections section = GlobalData::CurrentSection;
    bool verbal = GlobalData::CurrentEvaluation->EvaluationType == EvaluationType::Verbal;
    // EndVerbalVideo closes a verbal evaluation, but in other types it is a step on the way and
    // the walk continues below.
    if (section == Sections::EndTest || (section == Sections::EndVerbalVideo && verbal)) {
        EndEvaluation();
        return;
    }
    // Orders are checked at start-up, so a section follows a video step; a resumed index
    // may still have reached the end.
    if ((section == Sections::StartVideo || section == Sections::EndVerbalVideo) && !AdvanceSection()) return;
    // Two cases meet here. After StartVideo or EndVerbalVideo the index has moved on, and the next
    // section opens without another video. After a video that introduces a section, such as
    // Math_Space, the index has not moved and that same section's scene opens.
    _sceneNavigator.GoToSceneBySection(GlobalData::CurrentSection);
}

bool GameManager::AdvanceSection() {
    ++_currentEvaluationSectionIndex;
    // Stored before the range test, so the index in the row can equal the size of the order;
    // RestartUnfinishedEvaluation relies on this to recognise an evaluation that was played to the
    // end.
    UpdateEvaluationSectionIndex();
    if (static_cast<std::size_t>(_currentEvaluationSectionIndex) >= _currentEvaluationSectionsOrder->size()) {
        EndEvaluation();
        return false;
    }
    GlobalData::CurrentSection = (*_currentEvaluationSectionsOrder)[static_cast<std::size_t>(_currentEvaluationSectionIndex)];
    return true;
}

void GameManager::EndEvaluation() {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("EndEvaluation was called but no evaluation is running");
        return;
    }
    // The answers go first and the finished status after them, so that a row is not marked
    // finished before its last answers have been sent to the database. Both writes need the
    // evaluation and its row id, so clearing has to wait until they are done.
    UpdateEvaluationAssessment();
    GlobalData::CurrentEvaluation->Status = k_StatusFinished;
    if (DBHandler* db = Db())
        db->UpdateEvaluationStatus(static_cast<int>(GlobalData::CurrentEvaluationRowID), k_StatusFinished);
    GlobalData::ClearEvaluation();
    // Reset together with the evaluation, so a late call from a scene that is closing fails
    // HasRunningEvaluation instead of walking an order that has ended.
    _currentEvaluationSectionsOrder = nullptr;
    _currentEvaluationSectionIndex = 0;
    _sceneNavigator.GoToMainMenu();
}

}  // namespace semilla
