/*
 * A press of the button runs through the checks in order: no attempt running, a connection, both
 * fields filled, a GameManager. Only then is _inProcess set and the request sent. The answer comes
 * back through a callback to ShowResponseToUser, which sets the message line and clears
 * _inProcess, so each path that sends a request relies on that callback to make the button work
 * again.
 */
#include "menus/log_in_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/http.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "flow/game_manager.hpp"
#include "menus/form_warning.hpp"

namespace semilla {

namespace {

constexpr engine::Color k_WarningColor{1, 0, 0, 1};
constexpr engine::Color k_MessageColor{0, 0, 0, 1};

}  // namespace

void LogInController::Describe(engine::TypeBuilder<LogInController>& type) {
    type.Field("_messageToUserText", &LogInController::_messageToUserText)
        .Field("_emailInputField", &LogInController::_emailInputField)
        .Field("_passwordInputField", &LogInController::_passwordInputField)
        .Field("_emailFieldNeededText", &LogInController::_emailFieldNeededText)
        .Field("_passwordFieldNeededText", &LogInController::_passwordFieldNeededText)
        .Field("_fieldNeededMsg", &LogInController::_fieldNeededMsg)
        .Field("_noInternetWarningMsg", &LogInController::_noInternetWarningMsg)
        .Field("_loadingMsg", &LogInController::_loadingMsg)
        .Field("_connectionError", &LogInController::_connectionError)
        .Field("_protocolError", &LogInController::_protocolError)
        .Field("_dataProcessingError", &LogInController::_dataProcessingError)
        .Operation("LogIn", &LogInController::LogIn);
}

void LogInController::LogIn() {
    if (_inProcess) return;
    if (DeviceHasNoInternetConnection()) {
        ChangeMessageToUser(_noInternetWarningMsg, true);
        return;
    }
    // Removes the message of an earlier attempt, such as the connection warning, before the field
    // warnings are set.
    ChangeMessageToUser("", false);
    // Both fields are checked, so both warnings are up to date.
    const bool emailGiven = ValidateInputField(_emailInputField.Get(), _emailFieldNeededText.Get(), _fieldNeededMsg);
    const bool passwordGiven =
        ValidateInputField(_passwordInputField.Get(), _passwordFieldNeededText.Get(), _fieldNeededMsg);
    // The two results are combined only here; joining the calls with && would skip the password
    // check when the email is missing.
    if (!emailGiven || !passwordGiven) return;

    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Error("LogInController: there is no GameManager to sign in with");
        return;
    }
    // Set after the last early return, so that a failed check leaves the button usable, and before
    // the request, so that a callback run inside TryToLogIn is not overwritten.
    _inProcess = true;
    ChangeMessageToUser(_loadingMsg, false);
    // The attempt may outlive the screen; its answer then has nobody to show it.
    engine::Ref<LogInController> self(this);
    // Both fields can be used without a check here, because ValidateInputField fails for a missing
    // field.
    manager->TryToLogIn(_emailInputField->GetText(), _passwordInputField->GetText(),
                        [self](engine::RequestResult result) {
                            if (LogInController* screen = self.Get()) screen->ShowResponseToUser(result);
                        });
}

void LogInController::ShowResponseToUser(engine::RequestResult result) {
    switch (result) {
        case engine::RequestResult::ConnectionError: ChangeMessageToUser(_connectionError, true); break;
        case engine::RequestResult::ProtocolError: ChangeMessageToUser(_protocolError, true); break;
        case engine::RequestResult::DataProcessingError: ChangeMessageToUser(_dataProcessingError, true); break;
        // Any other result, success included, clears the loading message.
        default: ChangeMessageToUser("", false); break;
    }
    _inProcess = false;
}

bool LogInController::ValidateInputField(const engine::InputField* field, engine::Text* warningLabel,
                                         const std::string& message) {
    // A missing field counts as an empty one and shows the same warning.
    return CheckRequiredItem(field && !field->GetText().empty(), warningLabel, message);
}

void LogInController::ChangeMessageToUser(const std::string& message, bool isWarning) {
    engine::Text* line = _messageToUserText.Get();
    if (!line) return;
    line->SetColor(isWarning ? k_WarningColor : k_MessageColor);
    line->SetText(message);
}

bool LogInController::DeviceHasNoInternetConnection() const { return DeviceIsOffline(); }

}  // namespace semilla
