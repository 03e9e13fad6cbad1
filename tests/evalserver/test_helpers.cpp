/*
 * Backs the server tests with throwaway folders, a log collector and loopback sockets driven by
 * hand. RawClient bounds its waits for incoming data with poll, so a silent server ends in a
 * failed check, not a hang. SlowClient runs a RawClient on its own thread and hands out its result
 * only after joining that thread. A failed connection throws nothing: it leaves the descriptor at
 * -1, which Connected() reports.
 */
#include "test_helpers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace evalserver::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "evalserver-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer, and _path
    // can be set only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

LogSink LogLines::Sink() {
    // The callback holds a pointer to this object, so the collector must outlive whatever keeps
    // the sink.
    return [this](LogLevel level, std::string_view line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::string(LogLevelName(level)) + " " + std::string(line));
    };
}

std::vector<std::string> LogLines::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

bool LogLines::AnyContains(std::string_view text) const {
    std::lock_guard lock(_mutex);
    for (const auto& line : _lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

RawClient::RawClient(int port) : _fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_fd >= 0 && connect(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Close();
}

RawClient::~RawClient() { Close(); }

void RawClient::Close() {
    if (_fd >= 0) close(_fd);
    // With -1 in place a second Close does nothing, so the destructor can follow an explicit
    // Close.
    _fd = -1;
}

bool RawClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error return; otherwise SIGPIPE could kill the test process.
        ssize_t sent = send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string RawClient::ReadUntil(std::string_view end) {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + k_ClientPatience;
    std::string text;
    char buffer[4096];
    // An empty `end` would be found at once in any text, so it is tested first and means reading
    // until the connection closes or patience runs out.
    while (end.empty() || text.find(end) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        pollfd ready{_fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        ssize_t received = recv(_fd, buffer, sizeof buffer, 0);
        if (received <= 0) break;
        text.append(buffer, static_cast<std::size_t>(received));
    }
    return text;
}

bool RawClient::EndedWithin(std::chrono::milliseconds wait) {
    pollfd ready{_fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[4096];
    // Pending data gives false even before `wait` is over; 0 (orderly close) or -1 (error) gives
    // true.
    return recv(_fd, buffer, sizeof buffer, 0) <= 0;
}

bool RawClient::SendAndSeeReset(std::string_view bytes) {
    if (!Send(bytes)) return errno == ECONNRESET;
    const auto giveUp = std::chrono::steady_clock::now() + k_ClientPatience;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd ready{_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        ssize_t received = recv(_fd, buffer, sizeof buffer, 0);
        if (received <= 0) return received < 0 && errno == ECONNRESET;
    }
}

SlowClient::SlowClient(int port, std::string start, bool drip) : _socket(port) {
    _socket.Send(start);
    _thread = std::thread([this, drip] { Run(drip); });
}

SlowClient::~SlowClient() {
    if (_thread.joinable()) _thread.join();
}

bool SlowClient::ClosedByServer() {
    // Joining first makes the flag final before it is read.
    if (_thread.joinable()) _thread.join();
    return _closedByServer;
}

void SlowClient::Run(bool drip) {
    if (!_socket.Connected()) return;
    const auto giveUp = std::chrono::steady_clock::now() + k_ClientPatience;
    for (int line = 0; std::chrono::steady_clock::now() < giveUp && !_closedByServer; ++line) {
        _closedByServer = _socket.EndedWithin(std::chrono::milliseconds(50)) ||
                          (drip && !_socket.Send("X-Drip-" + std::to_string(line) + ": 1\r\n"));
    }
    _socket.Close();
}

}  // namespace evalserver::testing
