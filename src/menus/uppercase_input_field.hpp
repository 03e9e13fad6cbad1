#pragma once

#include <string>

#include "engine/core/object.hpp"

namespace engine {
class InputField;
}  // namespace engine

namespace semilla {

// Keeps the text of the input field on its object in upper case while the evaluator
// types or pastes, by the rules of the device's culture (accented letters and ñ included).
class UppercaseInputField : public engine::Behaviour {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Subscribed to the field's value-changed event.
    void UpperCase(const std::string& newText);

private:
    engine::Ref<engine::InputField> _inputfield;
    // Set while the behaviour changes the text itself, so the change it causes is not handled again.
    bool _isUpdating = false;
    int _valueChangedToken = 0;
};

}  // namespace semilla
