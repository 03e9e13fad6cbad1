#pragma once

#include "engine/core/object.hpp"

namespace engine {
class Text;
}  // namespace engine

namespace semilla {

// Shows "v" and the application's version in the text label on its object.
class VersionAnnouncer : public engine::Behaviour {
public:
    void Start() override;

private:
    engine::Ref<engine::Text> _versionText;
};

}  // namespace semilla
