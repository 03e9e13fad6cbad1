/*
 * Runs a pass as a loop over two fields: _currentQuestionsList holds the questions still to show,
 * and _currentQuestionIndex points at the next one to spawn, not at the live one. Start fills the
 * list and the introduction routine ends in the first SpawnQuestion. From then on Update watches
 * the live question's position and, once it has left the screen, passes control to
 * ContinueWithNextQuestion, which spawns, reloads the list or hands back. The live question
 * reports through two subscriptions whose tokens must be given up before it is destroyed or the
 * spawner is disabled.
 */
#include "worlds/question_spawner.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/button.hpp"
#include "model/global_data.hpp"
#include "scenes/interaction_sound_manager.hpp"
#include "worlds/background_creator.hpp"
#include "worlds/box_avatar_spawner.hpp"
#include "worlds/question.hpp"
#include "worlds/world.hpp"

namespace semilla {

namespace {

// Seconds added after each narrated clip before the spawner goes on.
constexpr float k_ClipBufferSeconds = 0.2f;
// A new question's drawing starts this far beyond the right edge.
constexpr float k_SpawnMargin = 1.0f;

// Shared by the question list and introduction lookups, which both answer null after it.
void WarnNotAWorld() {
    engine::Log::Warning("You shouldn't be here, current secction is (" + engine::EnumName(GlobalData::CurrentSection) +
                         ") which is not a World");
}

}  // namespace

// The strings are the names under which scene data sets the fields, so renaming one here also
// means renaming it in the scenes. The list names appear again in QuestionLists, where they label
// content problems.
void QuestionSpawner::Describe(engine::TypeBuilder<QuestionSpawner>& type) {
    type.Field("_verbalMarketQuestions", &QuestionSpawner::_verbalMarketQuestions)
        .Field("_mathMarketQuestions", &QuestionSpawner::_mathMarketQuestions)
        .Field("_verbalUnderSeaQuestions", &QuestionSpawner::_verbalUnderSeaQuestions)
        .Field("_mathUnderSeaQuestions", &QuestionSpawner::_mathUnderSeaQuestions)
        .Field("_verbalSpaceQuestions", &QuestionSpawner::_verbalSpaceQuestions)
        .Field("_mathSpaceQuestions", &QuestionSpawner::_mathSpaceQuestions)
        .Field("_backgroundCreator", &QuestionSpawner::_backgroundCreator)
        .Field("_avatarSpawner", &QuestionSpawner::_avatarSpawner)
        .Field("_replayInstructionsButton", &QuestionSpawner::_replayInstructionsButton)
        .Field("_marketIntroClip", &QuestionSpawner::_marketIntroClip)
        .Field("_underSeaIntroClip", &QuestionSpawner::_underSeaIntroClip)
        .Field("_spaceIntroClip", &QuestionSpawner::_spaceIntroClip)
        .Field("_dontTouchSkipButtonClip", &QuestionSpawner::_dontTouchSkipButtonClip)
        .Operation("SkipSection", &QuestionSpawner::SkipSection)
        .Operation("ReplayInstructions", &QuestionSpawner::ReplayInstructions)
        .CheckContent(&QuestionSpawner::CheckContent);
}

// One table serves both the content check and the lookup at run time, so a section cannot be
// checked against one list and played from another. The pointers lead to this spawner's own
// members and are valid as long as it lives.
std::vector<QuestionSpawner::SectionQuestions> QuestionSpawner::QuestionLists() const {
    return {{Sections::Verbal_Market, "_verbalMarketQuestions", &_verbalMarketQuestions},
            {Sections::Math_Market, "_mathMarketQuestions", &_mathMarketQuestions},
            {Sections::Verbal_UnderSea, "_verbalUnderSeaQuestions", &_verbalUnderSeaQuestions},
            {Sections::Math_UnderSea, "_mathUnderSeaQuestions", &_mathUnderSeaQuestions},
            {Sections::Verbal_Space, "_verbalSpaceQuestions", &_verbalSpaceQuestions},
            {Sections::Math_Space, "_mathSpaceQuestions", &_mathSpaceQuestions}};
}

// Needs no running evaluation: a default-built AssessmentsStorage supplies the item count of each
// section. Problems are added to the vector and nothing stops at the first one, so a single run
// reports them all.
void QuestionSpawner::CheckContent(std::vector<std::string>& problems) const {
    const AssessmentsStorage items;
    for (const SectionQuestions& list : QuestionLists()) {
        const std::string section = engine::EnumName(list.section);
        const std::size_t count = items.ListOf(list.section)->Answers.size();
        // A wrong length does not end the check; the questions that are there are still examined
        // one by one.
        if (list.questions->size() != count)
            problems.push_back(std::string(list.field) + " holds " + std::to_string(list.questions->size()) +
                               " questions; " + section + " has " + std::to_string(count) + " items");
        for (std::size_t i = 0; i < list.questions->size(); ++i) {
            const engine::Template& question = (*list.questions)[i];
            const std::string where = std::string(list.field) + "[" + std::to_string(i) + "]";
            if (!question) {
                problems.push_back(where + " is not set");
                continue;
            }
            const std::string named = where + " (\"" + question.Name() + "\")";
            // Reads the component from the template's prototype, so no copy has to be created to
            // check it.
            const Question* prototype = question.Prototype().GetComponent<Question>();
            if (!prototype) {
                problems.push_back(named + " has no Question");
                continue;
            }
            if (prototype->Section() != list.section)
                problems.push_back(named + " saves its answer under " + engine::EnumName(prototype->Section()) +
                                   " instead of " + section);
            // Place 0 stands for item 1. ReloadUnansweredQuestions relies on the same rule when it
            // turns an item back into a place, so a question in the wrong place would be shown for
            // another item.
            const int item = static_cast<int>(i) + 1;
            if (prototype->QuestionNumber() != item)
                problems.push_back(named + " is numbered " + std::to_string(prototype->QuestionNumber()) +
                                   " but stands for item " + std::to_string(item));
            // Collected apart first, so that each message can be prefixed with the list, place and
            // name of its question.
            std::vector<std::string> own;
            prototype->ContentProblems(own);
            for (const std::string& problem : own) problems.push_back(named + ": " + problem);
        }
    }
}

Question* QuestionSpawner::CurrentQuestion() const { return _currentQuestion.Get(); }

// Measured once and kept; both the spawn position and the exit limit are worked out from this
// width.
void QuestionSpawner::Awake() { _screenWidth = VisibleWorldWidth("QuestionSpawner"); }

// Three outcomes: without a list or answers the spawner logs and waits, and only SkipSection can
// still hand back; with nothing left unanswered it hands back at once, without an introduction;
// otherwise the narration starts.
void QuestionSpawner::Start() {
    if (!ReloadUnansweredQuestions()) {
        engine::Log::Error("The question worlds have no questions or answers for section " +
                           engine::EnumName(GlobalData::CurrentSection) + "; they stay idle");
        return;
    }
    if (_currentQuestionsList.empty()) {
        HandBack();
        return;
    }
    StartRoutine(PlayIntroductionClipAndSpawnQuestionRoutine());
}

// The table is a temporary, but the pointer returned is to a member vector and outlives it.
const std::vector<engine::Template>* QuestionSpawner::GetCurrentSectionQuestionList() const {
    for (const SectionQuestions& list : QuestionLists())
        if (list.section == GlobalData::CurrentSection) return list.questions;
    WarnNotAWorld();
    return nullptr;
}

// Null has two causes, each with its own log line: no evaluation at all, or a section for which
// the evaluation keeps no list.
const SectionAssessment* QuestionSpawner::GetCurrentEvaluationSectionAssessment() const {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Error("The question worlds found no current evaluation to take the answers from");
        return nullptr;
    }
    const SectionAssessment* answers = GlobalData::CurrentEvaluation->Assessment.ListOf(GlobalData::CurrentSection);
    if (!answers) engine::Log::Warning("There has been a major bug, you shouldnt be able to recibe this message");
    return answers;
}

// Both lookups run before either result is tested, so each can log its own reason. The new list is
// built aside, which leaves the current pass untouched when the method returns false.
bool QuestionSpawner::ReloadUnansweredQuestions() {
    const SectionAssessment* answers = GetCurrentEvaluationSectionAssessment();
    const std::vector<engine::Template>* questions = GetCurrentSectionQuestionList();
    if (!answers || !questions) return false;
    std::vector<engine::Template> unanswered;
    for (const Answer& answer : answers->Answers) {
        if (answer.answer != k_Unanswered) continue;
        // Item 3 is at place 2. Item 0 would wrap to a huge unsigned place, and the test below
        // turns away both that and items beyond the end of the list.
        const auto position = static_cast<std::size_t>(answer.item - 1);
        if (answer.item < 1 || position >= questions->size()) {
            engine::Log::Error("Item " + std::to_string(answer.item) + " of " +
                               engine::EnumName(GlobalData::CurrentSection) + " has no question; it stays \"N/A\"");
            continue;
        }
        const engine::Template& question = (*questions)[position];
        // A copy without a Question would leave _currentQuestion empty, and Update would then
        // never move on; such an item is left out of the pass instead.
        if (!question.Prototype().GetComponent<Question>()) {
            engine::Log::Error("The question of item " + std::to_string(answer.item) + " of " +
                               engine::EnumName(GlobalData::CurrentSection) + " is not a Question; it stays \"N/A\"");
            continue;
        }
        unanswered.push_back(question);
    }
    _currentQuestionsList = std::move(unanswered);
    _currentQuestionIndex = 0;
    return true;
}

// An empty answer list counts as not finished, as does a missing one.
bool QuestionSpawner::AllQuestionFromThisSectionHaveAnswers() const {
    const SectionAssessment* answers = GetCurrentEvaluationSectionAssessment();
    if (!answers || answers->Answers.empty()) return false;
    for (const Answer& answer : answers->Answers)
        if (answer.answer == k_Unanswered) return false;
    return true;
}

// The market's math section gets the warning only in an evaluation of type Math; in other
// evaluations, or without one, it goes straight from introduction to question.
bool QuestionSpawner::WarnsAboutSkipButton() const {
    const Sections section = GlobalData::CurrentSection;
    if (section == Sections::Verbal_Market) return true;
    return section == Sections::Math_Market && GlobalData::CurrentEvaluation &&
           GlobalData::CurrentEvaluation->EvaluationType == EvaluationType::Math;
}

std::shared_ptr<engine::AudioClip> QuestionSpawner::IntroductionClip() const {
    std::optional<World> world = WorldOf(GlobalData::CurrentSection);
    if (!world) {
        WarnNotAWorld();
        return nullptr;
    }
    return ForWorld(*world, _marketIntroClip, _underSeaIntroClip, _spaceIntroClip);
}

// The steps run strictly in turn, so the first question appears only after the last clip and its
// buffer. HandBack stops this routine, which keeps a skip during the narration from spawning a
// question.
engine::Routine QuestionSpawner::PlayIntroductionClipAndSpawnQuestionRoutine() {
    co_await NarrateAndWait(IntroductionClip());
    if (WarnsAboutSkipButton()) co_await NarrateAndWait(_dontTouchSkipButtonClip);
    SpawnQuestion();
}

// Plays the clip on the interaction sound source and waits its length plus the buffer;
// without a clip it goes on at the next frame. The wait is the same without a sound manager.
engine::Routine QuestionSpawner::NarrateAndWait(std::shared_ptr<engine::AudioClip> clip) {
    // The clip is taken by value, so the routine holds its own share of it while suspended.
    if (!clip) {
        co_await engine::NextFrame{};
        co_return;
    }
    if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayAudioClip(clip);
    // A clip of 3 seconds holds the routine for 3.2.
    co_await engine::WaitForSeconds{clip->Length() + k_ClipBufferSeconds};
}

void QuestionSpawner::SpawnQuestion() {
    if (_currentQuestionIndex < 0 || static_cast<std::size_t>(_currentQuestionIndex) >= _currentQuestionsList.size()) {
        engine::Log::Error("The question worlds have no question " + std::to_string(_currentQuestionIndex) +
                           " in their pass to show");
        return;
    }
    const engine::Template& question = _currentQuestionsList[static_cast<std::size_t>(_currentQuestionIndex)];
    // The width has to come from the prototype because the starting position is needed before the
    // copy exists.
    const Question* prototype = question.Prototype().GetComponent<Question>();
    _currentQuestionWidth = prototype ? prototype->VisualsWidth() : 0.0f;
    // With a screen 20 units wide and a question 16 wide, x is 8 + 10 + 1 = 19. A drawing centred
    // there has its left edge at 11, one unit past the screen edge at 10.
    engine::GameObject& copy =
        question.Instantiate({_currentQuestionWidth / 2 + _screenWidth / 2 + k_SpawnMargin, 0.0f});
    // Moved on as soon as the copy exists; an index equal to the list's size therefore means the
    // pass has been used up.
    ++_currentQuestionIndex;
    Question* live = copy.GetComponent<Question>();
    _currentQuestion = engine::Ref<Question>(live);
    if (!live) return;
    // Both handlers capture this, so the tokens are kept for DetachFromCurrentQuestion to remove
    // them.
    _moveToken = live->BackgroundAndAvatarAnimShouldMove.Subscribe(
        [this](bool shouldMove) { ShouldBackgroundAndAvatarMove(shouldMove); });
    _presentationToken = live->PresentationHasEnded.Subscribe([this] { ShowReplayButton(); });
}

void QuestionSpawner::Update() {
    Question* live = _currentQuestion.Get();
    if (!live || _handBack.HasHandedBack()) return;
    const float x = live->GetGameObject().Position().x;
    // The mirror image of the spawn position: for the same 20 and 16 units the limit is -10 - 8 -
    // 1 = -19. The question stays until x is strictly below it.
    if (!(x < -_screenWidth / 2 - _currentQuestionWidth / 2 - _buffer)) return;
    // The order matters: unsubscribing needs the question still alive, and the reference is
    // cleared before the next spawn fills it again.
    DetachFromCurrentQuestion();
    engine::Destroy(live->GetGameObject());
    _currentQuestion.Reset();
    ContinueWithNextQuestion();
}

void QuestionSpawner::ContinueWithNextQuestion() {
    // Answers are looked at only when the pass is used up. If 2 of 5 questions were left
    // unanswered, the reload makes a new pass of those 2 and sets the index back to 0.
    if (static_cast<std::size_t>(_currentQuestionIndex) >= _currentQuestionsList.size()) {
        if (AllQuestionFromThisSectionHaveAnswers()) {
            HandBack();
            return;
        }
        // Reached when items are still unanswered but none has a usable question. Handing back
        // here keeps the section from standing still with nothing to show.
        if (!ReloadUnansweredQuestions() || _currentQuestionsList.empty()) {
            engine::Log::Error("The unanswered items of " + engine::EnumName(GlobalData::CurrentSection) +
                               " have no questions to show; the section is handed back");
            HandBack();
            return;
        }
    }
    SpawnQuestion();
}

// Can be called repeatedly: the tokens are cleared even when the question is already gone, so a
// second call finds nothing to remove.
void QuestionSpawner::DetachFromCurrentQuestion() {
    Question* live = _currentQuestion.Get();
    if (live && _moveToken) live->BackgroundAndAvatarAnimShouldMove.Unsubscribe(*_moveToken);
    if (live && _presentationToken) live->PresentationHasEnded.Unsubscribe(*_presentationToken);
    _moveToken.reset();
    _presentationToken.reset();
}

// The live question may outlast the spawner's activity, and its events must not keep calling into
// it.
void QuestionSpawner::OnDisable() { DetachFromCurrentQuestion(); }

void QuestionSpawner::ShouldBackgroundAndAvatarMove(bool shouldMove) {
    if (_backgroundCreator)
        _backgroundCreator->ShouldBackgroundMove(shouldMove);
    else
        engine::Log::Warning("QuestionSpawner has no BackgroundCreator to start or stop");
    if (_avatarSpawner)
        _avatarSpawner->ShouldAvatarMove(shouldMove);
    else
        engine::Log::Warning("QuestionSpawner has no BoxAvatarSpawner to start or stop");
    // Movement only hides the button. Stopping does not show it, since that waits for
    // PresentationHasEnded.
    if (shouldMove) SetReplayButtonShown(false);
}

void QuestionSpawner::ShowReplayButton() { SetReplayButtonShown(true); }

void QuestionSpawner::SetReplayButtonShown(bool shown) const {
    if (_replayInstructionsButton)
        _replayInstructionsButton->GetGameObject().SetActive(shown);
    else
        engine::Log::Warning("QuestionSpawner has no replay button to show or hide");
}

void QuestionSpawner::ReplayInstructions() {
    Question* live = _currentQuestion.Get();
    if (!live) return;
    live->ReplayInstruction();
    // Hidden until PresentationHasEnded is raised again.
    SetReplayButtonShown(false);
}

void QuestionSpawner::SkipSection() { HandBack(); }

void QuestionSpawner::HandBack() {
    // Ends an introduction still being narrated, which would otherwise spawn a question after the
    // section is over.
    if (_handBack.HandBack()) StopAllRoutines();
}

}  // namespace semilla
