#pragma once

#include <string>

namespace engine {

// A stable identifier for this machine: a keyed one-way hash of the OS machine id, so
// the raw id never leaves the device. Falls back to a random id kept in `fallbackFile`
// when the machine has no id.
std::string DerivedDeviceIdentifier(const std::string& fallbackFile);

// Whether any network interface other than loopback is up with an address.
bool AnyNetworkInterfaceUp();

}  // namespace engine
