#pragma once

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class Collider2D;
}  // namespace engine

namespace semilla {

struct FirstTouch;

// One touchable answer of a question: a drawing with a collider inside the question's
// template. Every frame it looks at the first touch of the screen; a touch that begins on
// its own collider (as the physics point query decides, and not on a UI element) while the
// option is open and unselected selects it, tells the question through IWasClicked and
// plays the interaction sound. The question opens and closes its options and unselects
// the others of a single-answer question.
class QuestionOption : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<QuestionOption>& type);

    int OptionNumber() const { return _optionNumber; }
    bool IsSelected() const { return _imSelected; }
    bool IsInteractable() const { return _canBeInteracted; }

    void SetOptionAsInteractable() { _canBeInteracted = true; }
    void SetOptionAsNotInteractable() { _canBeInteracted = false; }

    virtual void UnselectOption();
    // Starts the option's presentation and returns its length in seconds; a plain option
    // has none and returns 0.
    virtual float PresentMyself();

    void Start() override;
    void Update() override;

    // Raised with this option when a touch selects it.
    engine::Event<QuestionOption&> IWasClicked;

protected:
    // The fields every kind of option shares, for the kinds' own descriptions.
    template <class T>
    static void DescribeOption(engine::TypeBuilder<T>& type) {
        type.Field("OptionNumber", &QuestionOption::_optionNumber);
    }

    virtual void SelectOption();

    bool _canBeInteracted = true;

private:
    // The touch began this frame on this option's collider, not on a UI element above it.
    bool TouchBeganOnMe(const FirstTouch& touch) const;

    int _optionNumber = 0;
    bool _imSelected = false;
    engine::Ref<engine::Collider2D> _collider;
};

}  // namespace semilla
