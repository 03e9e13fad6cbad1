/*
 * Finds a socket of this process from its two port numbers and shuts it down. DropConnection gets
 * the socket's inode from the kernel's TCP table through ConnectionInode, then walks the process's
 * open descriptors until one links to that inode. Nothing is cached, so each call reads /proc
 * afresh.
 */
#include "connection_closer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace evalserver {
namespace {

struct Endpoint4 {
    std::uint32_t address;  // as /proc prints it: the network-order value read as a host integer
    int port;
};

// Reads "0100007F:1F90" from /proc/net/tcp.
std::optional<Endpoint4> ParseEndpoint(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string addressText = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    auto address = std::strtoul(addressText.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit, so `end` must have reached the
    // terminator. The example above gives port 8080, from 1F90.
    if (addressText.empty() || *end != '\0') return std::nullopt;
    auto port = std::strtol(portText.c_str(), &end, 16);
    if (portText.empty() || *end != '\0') return std::nullopt;
    return Endpoint4{static_cast<std::uint32_t>(address), static_cast<int>(port)};
}

std::optional<std::string> ConnectionInode(int localPort, int remotePort) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column headings
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        auto localEnd = ParseEndpoint(local);
        auto remoteEnd = ParseEndpoint(remote);
        // A connection within one machine has a row for each end, with the ports swapped;
        // requiring localPort on the local side picks the server's. The kernel prints addresses in
        // the form htonl() gives, so they compare directly. Inode 0 marks a row with no open
        // socket behind it, such as one in TIME_WAIT.
        if (localEnd && remoteEnd && localEnd->address == htonl(INADDR_LOOPBACK) && localEnd->port == localPort &&
            remoteEnd->port == remotePort && inode != "0")
            return inode;
    }
    return std::nullopt;
}

}  // namespace

bool DropConnection(int localPort, int remotePort) {
    auto inode = ConnectionInode(localPort, remotePort);
    if (!inode) return false;
    const std::string target = "socket:[" + *inode + "]";
    std::error_code ec;
    // The error_code forms end the walk on failure instead of throwing.
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        // A descriptor can vanish between being listed and being read, so a failed link is skipped
        // and the search goes on.
        if (std::filesystem::read_symlink(it->path(), linkError).string() != target || linkError) continue;
        const std::string name = it->path().filename().string();
        char* rest = nullptr;
        long fd = std::strtol(name.c_str(), &rest, 10);
        if (name.empty() || *rest != '\0') continue;
        return shutdown(static_cast<int>(fd), SHUT_RDWR) == 0;
    }
    return false;
}

}  // namespace evalserver
