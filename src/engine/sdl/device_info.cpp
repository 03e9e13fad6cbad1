/*
 * Derives a device id by hashing a machine id with libsodium, and checks the system's interface
 * list for a usable network. The machine id comes from the first source that has one: two system
 * files, then the fallback file, then fresh random bytes saved there for the next run.
 */
#include "engine/sdl/device_info.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sodium.h>

#include <fstream>

#include "engine/core/log.hpp"

namespace engine {
namespace {

// A file that can't be opened gives an empty string, the same as an empty first line, and the
// caller then tries the next source.
std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2, '0');
    // The function also writes a terminating zero, hence the + 1: 16 bytes give 32 digits, and the
    // zero lands on the string's own terminator.
    sodium_bin2hex(hex.data(), hex.size() + 1, bytes, size);
    return hex;
}

}  // namespace

std::string DerivedDeviceIdentifier(const std::string& fallbackFile) {
    if (sodium_init() < 0) Log::Error("libsodium could not be initialised");
    std::string machineId = ReadFirstLine("/etc/machine-id");
    if (machineId.empty()) machineId = ReadFirstLine("/var/lib/dbus/machine-id");
    if (machineId.empty()) {
        machineId = ReadFirstLine(fallbackFile);
        if (machineId.empty()) {
            unsigned char random[16];
            randombytes_buf(random, sizeof random);
            machineId = Hex(random, sizeof random);
            std::ofstream(fallbackFile) << machineId << '\n';
            Log::Warning("This machine has no machine id; a random device id was created");
        }
    }
    // Keyed with the app's own context, so the id differs from other apps' hashes of it.
    static const unsigned char k_Context[] = "semilla-device-id-v1";
    unsigned char hash[16];
    // The - 1 keeps the literal's terminating zero out of the key. Changing the key or the hash
    // size changes every device's id.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(),
                       k_Context, sizeof k_Context - 1);
    return Hex(hash, sizeof hash);
}

bool AnyNetworkInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning("Network interfaces could not be listed; treating the device as offline");
        return false;
    }
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        int family = it->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

}  // namespace engine
