/*
 * Looks up the Text on its own object at start and writes the platform's version there, so "1.2"
 * reads "v1.2"; without a Text it logs an error and stops.
 */
#include "menus/version_announcer.hpp"

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/text.hpp"

namespace semilla {

void VersionAnnouncer::Start() {
    _versionText = engine::Ref<engine::Text>(GetGameObject().GetComponent<engine::Text>());
    if (!_versionText) {
        engine::Log::Error("VersionAnnouncer on \"" + GetGameObject().Path() + "\" needs a Text on its object");
        return;
    }
    _versionText->SetText("v" + engine::Platform::Get().ApplicationVersion());
}

}  // namespace semilla
