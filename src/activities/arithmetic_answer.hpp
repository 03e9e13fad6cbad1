#pragma once

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class Collider2D;
}  // namespace engine

namespace semilla {

class ArithmeticController;

// One answer object of the arithmetic activity. A first touch that begins on it plays the
// interaction sound and saves the item, correct or not by its mark; a finger that lands
// elsewhere and slides onto it does not count.
class ArithmeticAnswer : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ArithmeticAnswer>& type);

    void Start() override;
    void Update() override;

    bool IsCorrectAnswer() const { return _correctAnswer; }

    // The content check: its controller, and a collider a finger can find.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    bool _correctAnswer = false;
    engine::Ref<ArithmeticController> _controller;
    engine::Ref<engine::Collider2D> _collider;
};

}  // namespace semilla
