/*
 * Rewrites the text of the InputField on the same object in upper case whenever its value changes.
 * Awake finds the field, so it has to run before OnEnable subscribes to the field's event;
 * OnDisable ends the subscription. If there is no field, Awake logs it and the other methods leave
 * the text alone.
 */
#include "menus/uppercase_input_field.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/input_field.hpp"
#include "model/culture_text.hpp"

namespace semilla {

void UppercaseInputField::Awake() {
    _inputfield = engine::Ref<engine::InputField>(GetGameObject().GetComponent<engine::InputField>());
    if (!_inputfield)
        engine::Log::Error("UppercaseInputField on \"" + GetGameObject().Path() + "\" needs an InputField on its object");
}

// Listening follows the enabled state, so a field that is hidden and shown again keeps
// upper-casing.
void UppercaseInputField::OnEnable() {
    // The handler captures this object, so the token is kept for OnDisable.
    if (engine::InputField* field = _inputfield.Get())
        _valueChangedToken = field->OnValueChanged.Subscribe([this](const std::string& text) { UpperCase(text); });
}

void UppercaseInputField::OnDisable() {
    if (engine::InputField* field = _inputfield.Get()) field->OnValueChanged.Unsubscribe(_valueChangedToken);
    _valueChangedToken = 0;
}

void UppercaseInputField::UpperCase(const std::string& newText) {
    engine::InputField* field = _inputfield.Get();
    if (_isUpdating || !field) return;
    _isUpdating = true;
    field->SetText(ToUpperCulture(newText));
    _isUpdating = false;
}

}  // namespace semilla
