#include "connection_closer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace evalserver {
namespace {

std::optional<sockaddr_in> Ipv4Address(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return std::nullopt;
    return address;
}

}  // namespace

void ShutDownConnections(int localPort, std::optional<int> remotePort) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        char* rest = nullptr;
        long fd = std::strtol(name.c_str(), &rest, 10);
        struct stat info {};
        if (*rest != '\0' || fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        auto local = Ipv4Address(static_cast<int>(fd), getsockname);
        auto peer = Ipv4Address(static_cast<int>(fd), getpeername);
        if (!local || !peer || local->sin_addr.s_addr != htonl(INADDR_LOOPBACK) || ntohs(local->sin_port) != localPort)
            continue;
        if (remotePort && ntohs(peer->sin_port) != *remotePort) continue;
        shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
}

}  // namespace evalserver
