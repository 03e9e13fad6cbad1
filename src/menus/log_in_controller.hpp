#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class InputField;
class Text;
enum class RequestResult;
}  // namespace engine

namespace semilla {

// The sign-in screen: checks the connection and the two fields, asks GameManager to sign
// in, and shows one message line for progress and failures. A successful sign-in replaces
// the scene, so the screen only ever hears of failures.
class LogInController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<LogInController>& type);

    // The sign-in button. Ignored while an attempt is running.
    void LogIn();
    // The end of a failed attempt: its message, then the screen is ready again.
    void ShowResponseToUser(engine::RequestResult result);
    // An empty field shows `message` in its warning label and fails; a filled one clears it.
    bool ValidateInputField(const engine::InputField* field, engine::Text* warningLabel, const std::string& message);
    // Warnings are red, every other message black.
    void ChangeMessageToUser(const std::string& message, bool isWarning);
    bool DeviceHasNoInternetConnection() const;

    bool InProcess() const { return _inProcess; }

private:
    engine::Ref<engine::Text> _messageToUserText;
    engine::Ref<engine::InputField> _emailInputField;
    engine::Ref<engine::InputField> _passwordInputField;
    engine::Ref<engine::Text> _emailFieldNeededText;
    engine::Ref<engine::Text> _passwordFieldNeededText;

    // Texts
    std::string _fieldNeededMsg;
    std::string _noInternetWarningMsg;
    std::string _loadingMsg;
    std::string _connectionError;
    std::string _protocolError;
    std::string _dataProcessingError;

    bool _inProcess = false;
};

}  // namespace semilla
