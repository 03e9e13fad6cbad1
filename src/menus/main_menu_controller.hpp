#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "model/evaluations_data.hpp"

namespace engine {
class Button;
class Dropdown;
class InputField;
class Text;
}  // namespace engine

namespace semilla {

// The main menu: the child form (validated before a new evaluation is created and the
// evaluation type page is shown), resumption of an unfinished evaluation by its child
// code, the sync of finished evaluations with progress and a closing report, the
// signed-in evaluator and sign-out. Evaluation and server work is GameManager's; an
// operation that needs it does nothing without it.
class MainMenuController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<MainMenuController>& type);

    static constexpr std::string_view _fieldIsEmptyMsg = "*Campo requerido";

    // "Año", then the years from currentYear - minAge down to currentYear - maxAge.
    static std::vector<std::string> YearOptions(int currentYear, int minAge, int maxAge);
    // The panel text describing an unfinished evaluation's row.
    static std::string DescribeUnfinishedEvaluation(const EvaluationsData& row);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Buttons
    void SetEvaluationInformation();
    void ContinueUnfinishEvaluation();
    void OpenConfirmErraseEvaluationPanel();
    void CancelErraseEvaluation();
    void ErraseUnfinishTest();
    void ExitReconnectionPanel();
    void TryToUploadEvaluations();
    void CloseSyncPanel();
    void CloseEvaluationTypePage();
    void CloseSession();

    // The end of editing the code field.
    void CheckCodeForUnfinishedTest(const std::string& code);
    // One call per uploaded evaluation of the running sync.
    void ServerResponseToEvaluationUpload(bool accepted);

    bool SyncInProgress() const { return _syncInProgress; }

private:
    void PopulateYearDropdown();
    bool ValidateInputField(const engine::InputField* field, engine::Text* warningLabel);
    bool ValidateDropdown(const engine::Dropdown* dropdown, engine::Text* warningLabel);
    bool ValidateBirthDate();
    void OpenSyncPanel(const std::string& message);
    void ProgressUpdate();
    void HideProgress();
    bool DeviceHasNoInternetConnection() const;
    // Fills the form from an erased row so that it can be started afresh.
    void FillFormFrom(const EvaluationsData& row);

    // Birth date
    engine::Ref<engine::Dropdown> _bDayDropdown;
    engine::Ref<engine::Dropdown> _bMonthDropdown;
    engine::Ref<engine::Dropdown> _bYearDropdown;
    // Child form
    engine::Ref<engine::InputField> _codeField;
    engine::Ref<engine::InputField> _namesField;
    engine::Ref<engine::InputField> _schoolField;
    engine::Ref<engine::Dropdown> _genderDropdown;
    engine::Ref<engine::Dropdown> _educationLevelDropdown;
    engine::Ref<engine::Text> _codeWarningText;
    engine::Ref<engine::Text> _nameWarningText;
    engine::Ref<engine::Text> _schoolWarningText;
    engine::Ref<engine::Text> _genderWarningText;
    engine::Ref<engine::Text> _edLevelWarningText;
    engine::Ref<engine::Text> _birthdayWarningText;
    engine::Ref<engine::Text> _databaseWarningText;
    // Session, pages and panels
    engine::Ref<engine::Text> _sessionText;
    engine::Ref<engine::GameObject> _chooseEvaluationTypePage;
    engine::Ref<engine::GameObject> _syncPanel;
    engine::Ref<engine::Button> _syncButton;
    engine::Ref<engine::Text> _syncMessageText;
    engine::Ref<engine::Text> _progressText;
    engine::Ref<engine::GameObject> _reconnectionPanel;
    engine::Ref<engine::Text> _userInformationText;
    engine::Ref<engine::GameObject> _confirmErraseTestPanel;

    int _minAge = 3;
    int _maxAge = 11;
    std::string _noEvaluationsToSyncMsg = "No hay evaluaciones en esta sesión para sincronizar";
    std::string _noInternetConnetionMsg = "No hay conexión a internet.\nUna vez conectado, inténtelo nuevamente.";
    // Texts of the scene: a birth date that no calendar has, and a database that cannot store evaluations.
    std::string _impossibleBirthDateMsg;
    std::string _databaseUnavailableMsg;

    std::optional<EvaluationsData> _reconnectionEvaluationDataHolder;
    bool _syncInProgress = false;
    int _amountOfEvaluationsInSync = 0;
    int _amountOfServerResponses = 0;
    int _amountOfSuccessServerUploads = 0;
    int _amountOfFailServerUploads = 0;

    int _codeEndEditToken = 0;
};

}  // namespace semilla
