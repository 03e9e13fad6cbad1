#pragma once

#include <string>

namespace engine {
class Text;
}  // namespace engine

namespace semilla {

// The check every menu form item shares: a missing item puts `message` into its warning
// label, a present one clears the label. Returns whether the item is present; an absent
// label is skipped.
bool CheckRequiredItem(bool present, engine::Text* warningLabel, const std::string& message);

// True when the device cannot reach the internet, as the platform reports it.
bool DeviceIsOffline();

}  // namespace semilla
