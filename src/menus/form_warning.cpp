/*
 * The label is written on both outcomes, so an earlier warning goes away once the item is present,
 * and a missing label does not affect the result.
 */
#include "menus/form_warning.hpp"

#include "engine/core/platform.hpp"
#include "engine/ui/text.hpp"

namespace semilla {

bool CheckRequiredItem(bool present, engine::Text* warningLabel, const std::string& message) {
    if (warningLabel) warningLabel->SetText(present ? std::string() : message);
    return present;
}

bool DeviceIsOffline() { return !engine::Platform::Get().InternetReachable(); }

}  // namespace semilla
