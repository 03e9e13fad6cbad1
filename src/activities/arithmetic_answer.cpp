/*
 * Turns a finger landing on an answer object into a saved result. Start looks up the object's
 * collider once, and Update tests the first touch against it every frame. A hit goes to the
 * controller as CorrectAnswer or IncorrectAnswer, depending on the mark set in scene data.
 */
#include "activities/arithmetic_answer.hpp"

#include <optional>

#include "activities/arithmetic_controller.hpp"
#include "activities/collider_checks.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "scenes/first_touch.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

void ArithmeticAnswer::Describe(engine::TypeBuilder<ArithmeticAnswer>& type) {
    type.Field("_correctAnswer", &ArithmeticAnswer::_correctAnswer)
        .Field("_controller", &ArithmeticAnswer::_controller)
        .CheckContent(&ArithmeticAnswer::CheckContent);
}

void ArithmeticAnswer::CheckContent(std::vector<std::string>& problems) const {
    if (!_controller) problems.push_back("_controller is not set");
    RequireTouchableCollider(GetGameObject(), problems);
}

void ArithmeticAnswer::Start() {
    _collider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    if (!_collider)
        engine::Log::Error("Answer \"" + GetGameObject().Path() + "\" has no collider; it can never be touched");
}

void ArithmeticAnswer::Update() {
    const std::optional<FirstTouch> touch = FirstTouch::Read(GetGameObject());
    // Passes only in the frame in which the touch begins, so a finger resting on the answer saves
    // once and not on every frame.
    if (!touch || !touch->Began() || !touch->Hits(_collider.Get())) return;
    // Played before the controller is looked at: an answer without one still sounds when touched,
    // but saves nothing.
    if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayInteractionSound();
    if (!_controller) {
        engine::Log::Warning("Answer \"" + GetGameObject().Path() + "\" has no controller to save it");
        return;
    }
    if (_correctAnswer)
        _controller->CorrectAnswer();
    else
        _controller->IncorrectAnswer();
}

}  // namespace semilla
