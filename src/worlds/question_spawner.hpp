#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/scene_data/template.hpp"
#include "model/answer.hpp"
#include "model/sections.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioClip;
class Button;
}  // namespace engine

namespace semilla {

class BackgroundCreator;
class BoxAvatarSpawner;
class Question;

// Runs one question world in the scene "Worlds". By GlobalData::CurrentSection it takes
// the section's question list and introduction, narrates the introduction (and, where the
// child must be warned, the skip-button warning), then shows the questions still
// unanswered one at a time: each a copy of its template created 1 unit beyond the right
// edge and destroyed once it is 1 unit beyond the left edge, the next one created then.
// While a question waits the background stops and the avatar idles; the replay button is
// offered once a question's presentation is over. Unanswered questions are shown again
// after the last one; when every answer of the section is given, or the evaluator skips,
// it hands back to the flow controller, once.
class QuestionSpawner : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<QuestionSpawner>& type);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Hands back at once; the answers not yet given stay "N/A".
    void SkipSection();
    // Replays the live question's instruction and hides the replay button.
    void ReplayInstructions();

    // The live question on screen; null when there is none.
    Question* CurrentQuestion() const;

    // Adds a problem for each list whose length is not its section's item count, each
    // question not saved under its list's section and its place, and each problem of a
    // question's own content (Question::ContentProblems). Run by the content check.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    // The six lists with their sections and scene-data names.
    struct SectionQuestions {
        Sections section;
        const char* field;
        const std::vector<engine::Template>* questions;
    };
    std::vector<SectionQuestions> QuestionLists() const;

    // Handlers attached to the live question.
    void ShouldBackgroundAndAvatarMove(bool shouldMove);
    void ShowReplayButton();

    const std::vector<engine::Template>* GetCurrentSectionQuestionList() const;
    const SectionAssessment* GetCurrentEvaluationSectionAssessment() const;
    // Takes, in item order, the questions of the items still "N/A"; false when the section
    // has no questions or no answers.
    bool ReloadUnansweredQuestions();
    bool AllQuestionFromThisSectionHaveAnswers() const;
    // After a question has gone: the next one, another pass, or the hand-back.
    void ContinueWithNextQuestion();
    void SpawnQuestion();
    void DetachFromCurrentQuestion();
    void HandBack();
    void SetReplayButtonShown(bool shown) const;
    bool WarnsAboutSkipButton() const;
    std::shared_ptr<engine::AudioClip> IntroductionClip() const;

    engine::Routine PlayIntroductionClipAndSpawnQuestionRoutine();
    engine::Routine NarrateAndWait(std::shared_ptr<engine::AudioClip> clip);

    std::vector<engine::Template> _verbalMarketQuestions;
    std::vector<engine::Template> _mathMarketQuestions;
    std::vector<engine::Template> _verbalUnderSeaQuestions;
    std::vector<engine::Template> _mathUnderSeaQuestions;
    std::vector<engine::Template> _verbalSpaceQuestions;
    std::vector<engine::Template> _mathSpaceQuestions;
    engine::Ref<BackgroundCreator> _backgroundCreator;
    engine::Ref<BoxAvatarSpawner> _avatarSpawner;
    engine::Ref<engine::Button> _replayInstructionsButton;
    std::shared_ptr<engine::AudioClip> _marketIntroClip;
    std::shared_ptr<engine::AudioClip> _underSeaIntroClip;
    std::shared_ptr<engine::AudioClip> _spaceIntroClip;
    std::shared_ptr<engine::AudioClip> _dontTouchSkipButtonClip;
    std::vector<engine::Template> _currentQuestionsList;
    engine::Ref<Question> _currentQuestion;
    float _currentQuestionWidth = 0.0f;
    int _currentQuestionIndex = 0;
    float _screenWidth = 0.0f;
    static constexpr float _buffer = 1.0f;

    std::optional<int> _moveToken;          // of ShouldBackgroundAndAvatarMove on the live question
    std::optional<int> _presentationToken;  // of ShowReplayButton on the live question
    SectionHandBack _handBack{"The question world"};
};

}  // namespace semilla
