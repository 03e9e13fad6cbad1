/*
 * Connects the menu's form, panels and buttons to GameManager. The form path checks each item,
 * hands the texts to GameManager and then shows the page where the type is chosen. When editing of
 * the code field ends, a matching row may land in _reconnectionEvaluationDataHolder, which the
 * continue, erase and exit operations then use or clear. A sync sets its counters before the
 * uploads start, and each result passes through ServerResponseToEvaluationUpload until the
 * responses reach the total. The helpers at the top accept references that yield no object, so an
 * unassigned label or panel just skips its step.
 */
#include "menus/main_menu_controller.hpp"

#include <charconv>
#include <chrono>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "flow/game_manager.hpp"
#include "menus/form_warning.hpp"
#include "model/evaluation.hpp"
#include "model/global_data.hpp"

namespace semilla {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* target = object.Get()) target->SetActive(shown);
}

void SetLabel(const engine::Ref<engine::Text>& label, std::string text) {
    if (engine::Text* target = label.Get()) target->SetText(std::move(text));
}

// An absent field reads the same as one left blank.
std::string TextOf(const engine::Ref<engine::InputField>& field) { return field ? field->GetText() : std::string(); }

// An absent dropdown reads as an empty string, which NumberOf turns into no number.
std::string SelectedTextOf(const engine::Ref<engine::Dropdown>& dropdown) {
    return dropdown ? dropdown->SelectedText() : std::string();
}

// Selects the first option after the placeholder that reads `text`; no match keeps the selection.
void SelectOptionWithText(const engine::Ref<engine::Dropdown>& dropdown, const std::string& text) {
    engine::Dropdown* target = dropdown.Get();
    if (!target) return;
    const auto& options = target->Options();
    // Starts at 1 because option 0 is the placeholder, the value that ValidateDropdown counts as
    // nothing chosen.
    for (std::size_t i = 1; i < options.size(); ++i) {
        if (options[i] == text) {
            target->SetValue(static_cast<int>(i));
            return;
        }
    }
}

// Cuts at each dash and keeps empty pieces: "2015-3-9" gives "2015", "3" and "9", while "2015--9"
// gives "2015", "" and "9".
std::vector<std::string> SplitAtDash(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dash; (dash = text.find('-', start)) != std::string::npos; start = dash + 1)
        parts.push_back(text.substr(start, dash - start));
    // What follows the last dash is added even when empty, so the result has at least one part; a
    // text without a dash comes back whole.
    parts.push_back(text.substr(start));
    return parts;
}

// Turns the number stored in a row into the name shown to the evaluator. A number outside 0 to 2
// gives an empty name, not an error.
std::string EvaluationTypeName(std::int32_t evaluationType) {
    switch (evaluationType) {
        case 0: return "Evaluación Completa";
        case 1: return "Lenguaje Verbal";
        case 2: return "Pensamiento Matemático";
        default: return "";
    }
}

// The number a whole text reads as; empty for any other text.
std::optional<int> NumberOf(const std::string& text) {
    int number = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars stops without an error at the first character that is not part of the number:
    // "12a" yields 12 with stop at the "a". Comparing stop with end rejects such texts, and error
    // covers an empty text or a number too large for int.
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// True when the option texts name a day that the calendar has (no 31 April, no 29
// February outside a leap year).
bool IsCalendarDate(const std::string& year, const std::string& month, const std::string& day) {
    auto y = NumberOf(year);
    auto m = NumberOf(month);
    auto d = NumberOf(day);
    // The ranges are tested before the casts because chrono's month and day hold only small
    // unsigned values, so a negative or large number would not survive the conversion. ok() then
    // judges the length of the month: 2024-2-29 passes, 2023-2-29 does not.
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return false;
    return std::chrono::year_month_day{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                       std::chrono::day{static_cast<unsigned>(*d)}}
        .ok();
}

int CurrentLocalYear() {
    // year_month_day is built from a time point in whole days, hence the rounding down.
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(Evaluation::LocalNow())};
    return static_cast<int>(today.year());
}

}  // namespace

// Registers the scene references, settings and button operations under string names that are
// separate from the C++ identifiers. The held row, the sync counters and flag, and the
// subscription token are not registered; they are state of the running menu.
void MainMenuController::Describe(engine::TypeBuilder<MainMenuController>& type) {
    type.Field("_bDayDropdown", &MainMenuController::_bDayDropdown)
        .Field("_bMonthDropdown", &MainMenuController::_bMonthDropdown)
        .Field("_bYearDropdown", &MainMenuController::_bYearDropdown)
        .Field("_codeField", &MainMenuController::_codeField)
        .Field("_namesField", &MainMenuController::_namesField)
        .Field("_schoolField", &MainMenuController::_schoolField)
        .Field("_genderDropdown", &MainMenuController::_genderDropdown)
        .Field("_educationLevelDropdown", &MainMenuController::_educationLevelDropdown)
        .Field("_codeWarningText", &MainMenuController::_codeWarningText)
        .Field("_nameWarningText", &MainMenuController::_nameWarningText)
        .Field("_schoolWarningText", &MainMenuController::_schoolWarningText)
        .Field("_genderWarningText", &MainMenuController::_genderWarningText)
        .Field("_edLevelWarningText", &MainMenuController::_edLevelWarningText)
        .Field("_birthdayWarningText", &MainMenuController::_birthdayWarningText)
        .Field("_databaseWarningText", &MainMenuController::_databaseWarningText)
        .Field("_sessionText", &MainMenuController::_sessionText)
        .Field("_chooseEvaluationTypePage", &MainMenuController::_chooseEvaluationTypePage)
        .Field("_syncPanel", &MainMenuController::_syncPanel)
        .Field("_syncButton", &MainMenuController::_syncButton)
        .Field("_syncMessageText", &MainMenuController::_syncMessageText)
        .Field("_progressText", &MainMenuController::_progressText)
        .Field("_reconnectionPanel", &MainMenuController::_reconnectionPanel)
        .Field("_userInformationText", &MainMenuController::_userInformationText)
        .Field("_confirmErraseTestPanel", &MainMenuController::_confirmErraseTestPanel)
        .Field("_minAge", &MainMenuController::_minAge)
        .Field("_maxAge", &MainMenuController::_maxAge)
        .Field("_noEvaluationsToSyncMsg", &MainMenuController::_noEvaluationsToSyncMsg)
        .Field("_noInternetConnetionMsg", &MainMenuController::_noInternetConnetionMsg)
        .Field("_impossibleBirthDateMsg", &MainMenuController::_impossibleBirthDateMsg)
        .Field("_databaseUnavailableMsg", &MainMenuController::_databaseUnavailableMsg)
        .Operation("SetEvaluationInformation", &MainMenuController::SetEvaluationInformation)
        .Operation("ContinueUnfinishEvaluation", &MainMenuController::ContinueUnfinishEvaluation)
        .Operation("OpenConfirmErraseEvaluationPanel", &MainMenuController::OpenConfirmErraseEvaluationPanel)
        .Operation("CancelErraseEvaluation", &MainMenuController::CancelErraseEvaluation)
        .Operation("ErraseUnfinishTest", &MainMenuController::ErraseUnfinishTest)
        .Operation("ExitReconnectionPanel", &MainMenuController::ExitReconnectionPanel)
        .Operation("TryToUploadEvaluations", &MainMenuController::TryToUploadEvaluations)
        .Operation("CloseSyncPanel", &MainMenuController::CloseSyncPanel)
        .Operation("CloseEvaluationTypePage", &MainMenuController::CloseEvaluationTypePage)
        .Operation("CloseSession", &MainMenuController::CloseSession);
}

// The latest year comes first: for 2024 with ages 3 to 11 the list is "Año", 2021, 2020 and so on
// down to 2013, nine years after the placeholder. A minAge above maxAge leaves the placeholder
// alone.
std::vector<std::string> MainMenuController::YearOptions(int currentYear, int minAge, int maxAge) {
    std::vector<std::string> options{"Año"};
    for (int year = currentYear - minAge; year >= currentYear - maxAge; --year) options.push_back(std::to_string(year));
    return options;
}

// The birth date appears as the row stores it, and an evaluation type without a name leaves its
// value blank.
std::string MainMenuController::DescribeUnfinishedEvaluation(const EvaluationsData& row) {
    return "Nombre:\n<b>" + row.name + "</b>\n\nEstablecimiento:\n<b>" + row.school +
           "</b>\n\nFecha de nacimiento:\n<b>" + row.birthdate + "</b>\n\nNivel educacional:\n<b>" + row.level +
           "</b>\n\nTipo de Evaluacion:\n<b>" + EvaluationTypeName(row.evaluationType) + "</b>\n\n";
}

void MainMenuController::Awake() {
    // The token is kept so that OnDestroy can end the subscription.
    if (engine::InputField* code = _codeField.Get())
        _codeEndEditToken =
            code->OnEndEdit.Subscribe([this](const std::string& text) { CheckCodeForUnfinishedTest(text); });
}

// The year options depend on today's date, so they are built here and not fixed in the scene.
// Without a session the session label keeps the text it had.
void MainMenuController::Start() {
    PopulateYearDropdown();
    if (GlobalData::Session) SetLabel(_sessionText, "Sesión iniciada como:\n" + GlobalData::Session->name);
    // Said before a form is filled in for nothing: no evaluation could be stored.
    GameManager* manager = GameManager::Instance();
    if (manager && !manager->CanStoreEvaluations()) SetLabel(_databaseWarningText, _databaseUnavailableMsg);
}

void MainMenuController::OnDestroy() {
    // The handler captures this object's bare pointer, so it must not stay subscribed once the
    // object is gone.
    if (engine::InputField* code = _codeField.Get()) code->OnEndEdit.Unsubscribe(_codeEndEditToken);
}

void MainMenuController::PopulateYearDropdown() {
    if (engine::Dropdown* years = _bYearDropdown.Get()) years->SetOptions(YearOptions(CurrentLocalYear(), _minAge, _maxAge));
}

// Child form

void MainMenuController::SetEvaluationInformation() {
    // Every item is checked, so every warning is up to date.
    bool valid = ValidateInputField(_codeField.Get(), _codeWarningText.Get());
    // The call stands to the left of && on purpose: with valid first, one failed item would
    // short-circuit the rest and leave their warnings stale.
    valid = ValidateInputField(_namesField.Get(), _nameWarningText.Get()) && valid;
    valid = ValidateInputField(_schoolField.Get(), _schoolWarningText.Get()) && valid;
    valid = ValidateDropdown(_genderDropdown.Get(), _genderWarningText.Get()) && valid;
    valid = ValidateDropdown(_educationLevelDropdown.Get(), _edLevelWarningText.Get()) && valid;
    valid = ValidateBirthDate() && valid;
    if (!valid) return;

    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Error("MainMenuController: there is no GameManager to create the evaluation");
        return;
    }
    // Joins the option texts as year-month-day, for example "2015-3-9" from options 2015, 3 and 9.
    // FillFormFrom splits a stored date in the same order, so the two have to change together.
    const std::string birthDate =
        SelectedTextOf(_bYearDropdown) + "-" + SelectedTextOf(_bMonthDropdown) + "-" + SelectedTextOf(_bDayDropdown);
    manager->CreateNewEvaluation(TextOf(_codeField), birthDate, TextOf(_namesField), TextOf(_schoolField),
                                 SelectedTextOf(_genderDropdown), SelectedTextOf(_educationLevelDropdown));
    // Shown only after the evaluation is created, because the buttons on that page give a type to
    // the current evaluation.
    SetShown(_chooseEvaluationTypePage, true);
}

// A missing field is passed on as unfilled, just like an empty one.
bool MainMenuController::ValidateInputField(const engine::InputField* field, engine::Text* warningLabel) {
    return CheckRequiredItem(field && !field->GetText().empty(), warningLabel, std::string(_fieldIsEmptyMsg));
}

// Value 0 is the placeholder, and a missing dropdown counts as not chosen either.
bool MainMenuController::ValidateDropdown(const engine::Dropdown* dropdown, engine::Text* warningLabel) {
    return CheckRequiredItem(dropdown && dropdown->Value() != 0, warningLabel, std::string(_fieldIsEmptyMsg));
}

// Two checks share one warning label. The first asks that year, month and day are all chosen; the
// second asks that together they name a real day, so 31 with April gets the impossible date
// message. Without the early return the second check would run on placeholder texts and use the
// label for its own message.
bool MainMenuController::ValidateBirthDate() {
    auto chosen = [](const engine::Ref<engine::Dropdown>& dropdown) { return dropdown && dropdown->Value() != 0; };
    if (!CheckRequiredItem(chosen(_bYearDropdown) && chosen(_bMonthDropdown) && chosen(_bDayDropdown),
                           _birthdayWarningText.Get(), std::string(_fieldIsEmptyMsg)))
        return false;
    return CheckRequiredItem(IsCalendarDate(SelectedTextOf(_bYearDropdown), SelectedTextOf(_bMonthDropdown),
                                            SelectedTextOf(_bDayDropdown)),
                             _birthdayWarningText.Get(), _impossibleBirthDateMsg);
}

// Hides the page and nothing more; the evaluation that was created before it opened is not touched
// here.
void MainMenuController::CloseEvaluationTypePage() { SetShown(_chooseEvaluationTypePage, false); }

// Resumption

void MainMenuController::CheckCodeForUnfinishedTest(const std::string& code) {
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    auto [found, row] = manager->CheckCodeForUnfinishedTest(code);
    // When no row is found, the panel and the held row stay as they are.
    if (!found) return;
    SetShown(_reconnectionPanel, true);
    SetLabel(_userInformationText, DescribeUnfinishedEvaluation(row));
    // Moved last, since the description above still reads the row. From here on the continue and
    // erase operations work on the held copy.
    _reconnectionEvaluationDataHolder = std::move(row);
}

void MainMenuController::ContinueUnfinishEvaluation() {
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    // The held row is the only source of what to continue, so without one there is nothing to pass
    // on. Continuing does not clear the holder.
    if (!_reconnectionEvaluationDataHolder) {
        engine::Log::Warning("MainMenuController: there is no unfinished evaluation to continue");
        return;
    }
    manager->RestartUnfinishedEvaluation(*_reconnectionEvaluationDataHolder);
}

// Dropping the row makes a later continue or erase end at its warning. Only the code field is
// emptied; the other form items keep their contents.
void MainMenuController::ExitReconnectionPanel() {
    SetShown(_reconnectionPanel, false);
    _reconnectionEvaluationDataHolder.reset();
    if (engine::InputField* code = _codeField.Get()) code->SetText("");
}

// Erasing takes two steps: this only asks for confirmation, and ErraseUnfinishTest does the work.
void MainMenuController::OpenConfirmErraseEvaluationPanel() { SetShown(_confirmErraseTestPanel, true); }

void MainMenuController::CancelErraseEvaluation() { SetShown(_confirmErraseTestPanel, false); }

// Passes the row's id to SetUnfinishTestAsSync, closes both panels and copies the row's data into
// the form. The code field is not written, so it keeps the code that is in it.
void MainMenuController::ErraseUnfinishTest() {
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    if (!_reconnectionEvaluationDataHolder) {
        engine::Log::Warning("MainMenuController: there is no unfinished evaluation to erase");
        return;
    }
    // The row is moved to a local because its id and form values are needed after the holder is
    // cleared. The reset is still necessary: an optional that was moved from goes on holding a
    // value, so a second press would get past the check above.
    const EvaluationsData row = std::move(*_reconnectionEvaluationDataHolder);
    _reconnectionEvaluationDataHolder.reset();
    manager->SetUnfinishTestAsSync(row.id);
    SetShown(_confirmErraseTestPanel, false);
    SetShown(_reconnectionPanel, false);
    FillFormFrom(row);
}

void MainMenuController::FillFormFrom(const EvaluationsData& row) {
    if (engine::InputField* names = _namesField.Get()) names->SetText(row.name);
    if (engine::InputField* school = _schoolField.Get()) school->SetText(row.school);
    SelectOptionWithText(_genderDropdown, row.gender);
    SelectOptionWithText(_educationLevelDropdown, row.level);
    const std::vector<std::string> date = SplitAtDash(row.birthdate);
    // The order matches the parts of a stored date: year, month, day. Pointers are used because an
    // array cannot hold C++ references.
    const engine::Ref<engine::Dropdown>* dateDropdowns[] = {&_bYearDropdown, &_bMonthDropdown, &_bDayDropdown};
    // Stops at the shorter of the two lists: "2015-3" sets year and month and leaves the day
    // alone, and parts beyond the third are ignored.
    for (std::size_t i = 0; i < date.size() && i < std::size(dateDropdowns); ++i)
        SelectOptionWithText(*dateDropdowns[i], date[i]);
}

// Sync

void MainMenuController::TryToUploadEvaluations() {
    GameManager* manager = GameManager::Instance();
    // A press during a running sync is ignored; starting again would reset the counters while
    // results are still due.
    if (!manager || _syncInProgress) return;
    // Tested before the count, so an offline device gets the connection message even when there is
    // nothing to upload.
    if (DeviceHasNoInternetConnection()) {
        OpenSyncPanel(_noInternetConnetionMsg);
        return;
    }
    const auto [any, count] = manager->AreThereEvaluationsToUpload();
    if (!any) {
        OpenSyncPanel(_noEvaluationsToSyncMsg);
        return;
    }
    // Set before SyncEvaluations is called, as are the counters below, because
    // ServerResponseToEvaluationUpload discards any result that arrives while the flag is false.
    _syncInProgress = true;
    if (engine::Button* button = _syncButton.Get()) button->SetInteractable(false);
    const std::string amount = std::to_string(count);
    OpenSyncPanel("Comenzando sincronización.\nHay " + amount +
                  (count == 1 ? " evaluación para sincronizar." : " evaluaciones para sincronizar.") +
                  "\nPor favor espere y no cierre la aplicación.");
    _amountOfEvaluationsInSync = count;
    _amountOfServerResponses = 0;
    _amountOfSuccessServerUploads = 0;
    _amountOfFailServerUploads = 0;
    // Shows the starting point, for example "0/3", before any result is in.
    ProgressUpdate();
    // The uploads may end after the menu is gone; their results then have nobody to show them.
    engine::Ref<MainMenuController> self(this);
    // The callback has to run once for each of the counted evaluations, accepted or not: the sync
    // closes only when that many results have come.
    manager->SyncEvaluations([self](bool accepted) {
        if (MainMenuController* menu = self.Get()) menu->ServerResponseToEvaluationUpload(accepted);
    });
}

// Counts one result and closes the sync on the last one. With three evaluations, of which one is
// refused, the progress reads "1/3", "2/3", "3/3", and the third call reports two accepted and one
// rejected.
void MainMenuController::ServerResponseToEvaluationUpload(bool accepted) {
    if (!_syncInProgress) {
        engine::Log::Warning("MainMenuController: an upload result arrived outside a sync and is ignored");
        return;
    }
    ++_amountOfServerResponses;
    // The conditional yields the counter itself, not a copy, so the increment changes the chosen
    // member. Successes and failures therefore add up to the responses.
    ++(accepted ? _amountOfSuccessServerUploads : _amountOfFailServerUploads);
    ProgressUpdate();
    if (_amountOfServerResponses < _amountOfEvaluationsInSync) return;

    HideProgress();
    const std::string acceptedCount = std::to_string(_amountOfSuccessServerUploads);
    const std::string total = std::to_string(_amountOfEvaluationsInSync);
    // The singular wording is for exactly one accepted evaluation; zero takes the plural, as in "0
    // evaluaciones".
    std::string report = _amountOfSuccessServerUploads == 1
                             ? "Fin de la sincronización.\nSe sincronizó con éxito " + acceptedCount +
                                   " evaluacion de un total de " + total + "."
                             : "Fin de la sincronización.\nSe sincronizaron con éxito " + acceptedCount +
                                   " evaluaciones de un total de " + total + ".";
    if (_amountOfFailServerUploads > 0) {
        const std::string rejected = std::to_string(_amountOfFailServerUploads);
        report += _amountOfFailServerUploads == 1
                      ? "\n\n" + rejected + " evaluación no fue sincronizada. Inténtelo más tarde."
                      : "\n\n" + rejected + " evaluaciones no fueron sincronizadas. Inténtelo más tarde.";
    }
    // Shows the panel again, so the report appears even if the panel was closed while the uploads
    // ran.
    OpenSyncPanel(report);
    if (engine::Button* button = _syncButton.Get()) button->SetInteractable(true);
    // From here a new sync can start, and a surplus result is ignored with a warning.
    _syncInProgress = false;
}

void MainMenuController::OpenSyncPanel(const std::string& message) {
    SetShown(_syncPanel, true);
    SetLabel(_syncMessageText, message);
}

// Only hides the panel; a sync in progress goes on and keeps counting.
void MainMenuController::CloseSyncPanel() { SetShown(_syncPanel, false); }

// Counts responses of both kinds, so rejected uploads move the progress forward too.
void MainMenuController::ProgressUpdate() {
    SetLabel(_progressText, std::to_string(_amountOfServerResponses) + "/" + std::to_string(_amountOfEvaluationsInSync));
}

// Empties the text but leaves the label's object active, so the next ProgressUpdate only has to
// write to it.
void MainMenuController::HideProgress() { SetLabel(_progressText, ""); }

bool MainMenuController::DeviceHasNoInternetConnection() const { return DeviceIsOffline(); }

// Session

void MainMenuController::CloseSession() {
    if (GameManager* manager = GameManager::Instance()) manager->CloseSession();
}

}  // namespace semilla
