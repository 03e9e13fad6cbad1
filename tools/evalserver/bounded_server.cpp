/*
 * Serves one HTTP request per connection under a limited amount of waiting, with ways to cut a
 * connection or stop the server from another thread. process_and_close_socket wraps the socket in
 * a LimitedStream, registers it under the client's port, lets cpp-httplib handle the request
 * through it, then unregisters and closes it. The stream's blocking happens in WaitFor, which
 * polls the socket together with the stop signal and charges the time to the read or write budget.
 * The registry is shared between threads under _mutex.
 */
#include "bounded_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace evalserver {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view k_ReadExpired = "the request did not arrive within the read limit";
constexpr std::string_view k_WriteExpired = "the answer was not taken within the write limit";

// Rounds up, so 0.4 ms left polls for 1 ms instead of spinning with 0. The clamp keeps a spent
// budget at 0, because poll() takes a negative time-out as waiting without end.
int PollTimeout(Clock::duration budget) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(budget).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Fills ip and port from getpeername() or getsockname().
void ReadAddress(socket_t sock, decltype(&getpeername) query, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On failure ip and port keep what the caller put there, which is why process_and_close_socket
    // starts its port at -1.
    if (query(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

StopSignal::StopSignal() : _fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a stop signal");
}

StopSignal::~StopSignal() { close(_fd); }

void StopSignal::Raise() {
    // Set before the descriptor is written, so a thread that poll() wakes through it already finds
    // Raised() true.
    _raised = true;
    // Nobody reads the counter, so the descriptor stays readable from now on. Adding one
    // to a counter that is 0 or 1 cannot fail.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(_fd, &one, sizeof one);
}

LimitedStream::LimitedStream(socket_t sock, const ConnectionLimits& limits, const StopSignal& stop)
    : _sock(sock), _stop(stop), _readBudget(limits.read), _writeBudget(limits.write) {}

bool LimitedStream::WaitFor(short events, Budget& budget) const {
    const bool reading = events == POLLIN;
    for (;;) {
        // A raised signal ends a read even when bytes are waiting. A write goes on to poll, so it
        // can still proceed if the socket has room.
        if (reading && _stop.Raised()) return false;
        pollfd fds[2] = {{_sock, events, 0}, {_stop.Fd(), POLLIN, 0}};
        const auto start = Clock::now();
        int ready = poll(fds, 2, PollTimeout(budget));
        // Charged before the result is looked at, so interrupted polls count too. The budget spans
        // the connection, not one call: three waits of 10 s use up a read budget of 30 s.
        budget -= Clock::now() - start;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        // Ready, or an error or hang-up that the next recv() or send() reports.
        if (fds[0].revents != 0) return true;
        if (fds[1].revents != 0) return false;
        // Looked at only after the socket, so a socket that became ready just as the budget ran
        // out is still used.
        if (budget <= Budget::zero()) {
            _expired = reading ? k_ReadExpired : k_WriteExpired;
            return false;
        }
    }
}

// Bytes already buffered count as readable without a wait, even when the budget is spent or the
// stop signal is raised.
bool LimitedStream::is_readable() const { return !_aborted && (_begin < _end || WaitFor(POLLIN, _readBudget)); }

bool LimitedStream::is_writable() const { return !_aborted && WaitFor(POLLOUT, _writeBudget); }

// Overwrites the buffer from its start, so it may run only when the buffer is empty. When the peer
// has closed, recv() gives 0: Fill succeeds with nothing buffered, and read() then returns 0, the
// end of the stream.
bool LimitedStream::Fill() {
    for (;;) {
        if (!WaitFor(POLLIN, _readBudget)) return false;
        // Readiness from poll() is no promise that recv() has data, so the call must not block. A
        // would-block result goes back to waiting on what is left of the budget.
        ssize_t received = recv(_sock, _buffer.data(), _buffer.size(), MSG_DONTWAIT);
        if (received >= 0) {
            _begin = 0;
            _end = static_cast<std::size_t>(received);
            return true;
        }
        if (!WouldBlock(errno) && errno != EINTR) return false;
    }
}

ssize_t LimitedStream::read(char* ptr, size_t size) {
    if (_aborted || (_begin == _end && !Fill())) return -1;
    // Hands out at most what is buffered, so a caller may get fewer bytes than it asked for and
    // has to call again.
    std::size_t count = std::min(size, _end - _begin);
    std::memcpy(ptr, _buffer.data() + _begin, count);
    _begin += count;
    return static_cast<ssize_t>(count);
}

ssize_t LimitedStream::write(const char* ptr, size_t size) {
    if (_aborted) return -1;
    std::size_t sent = 0;
    while (sent < size) {
        // Sending is tried first and waiting follows only when the socket is full, which lets a
        // short answer leave after the stop signal. MSG_NOSIGNAL turns a vanished peer into an
        // error instead of a SIGPIPE that would end the process.
        ssize_t written = send(_sock, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0) {
            sent += static_cast<std::size_t>(written);
        } else if (errno != EINTR && !(WouldBlock(errno) && WaitFor(POLLOUT, _writeBudget))) {
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

void LimitedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ReadAddress(_sock, &getpeername, ip, port);
}

void LimitedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ReadAddress(_sock, &getsockname, ip, port);
}

BoundedServer::BoundedServer(const ConnectionLimits& limits, std::size_t threads, ExpiryReport report)
    : _limits(limits), _report(std::move(report)) {
    // cpp-httplib takes ownership of the pool and deletes it. The thread count is captured by
    // value because the factory runs long after the constructor has returned.
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

bool BoundedServer::DropConnection(int remotePort) {
    // Held across the shutdown: Unregister needs the same mutex before the descriptor is closed,
    // so the number still belongs to this connection.
    std::lock_guard lock(_mutex);
    auto it = _byRemotePort.find(remotePort);
    return it != _byRemotePort.end() && shutdown(it->second.sock, SHUT_RDWR) == 0;
}

bool BoundedServer::ResetConnection(int remotePort) {
    std::lock_guard lock(_mutex);
    auto it = _byRemotePort.find(remotePort);
    if (it == _byRemotePort.end()) return false;
    // Lingering switched on with a time of 0 makes close() discard unsent data and send a reset.
    const linger abort{1, 0};
    if (setsockopt(it->second.sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort) != 0) return false;
    // Comes after the socket option has been set, so a stream is never marked aborted without the
    // linger setting that produces the reset.
    it->second.stream->Abort();
    return true;
}

void BoundedServer::StopServing() {
    // The signal is never lowered again, so this object cannot serve a second time.
    _stop.Raise();
    stop();
}

void BoundedServer::Register(int remotePort, const Connection& connection) {
    std::lock_guard lock(_mutex);
    _byRemotePort[remotePort] = connection;
}

void BoundedServer::Unregister(int remotePort) {
    std::lock_guard lock(_mutex);
    _byRemotePort.erase(remotePort);
}

// Replaces cpp-httplib's keep-alive loop and its per-read time-outs, which a client that
// sends one byte now and then can stretch without end, with one request under a budget.
bool BoundedServer::process_and_close_socket(socket_t sock) {
    LimitedStream stream(sock, _limits, _stop);
    std::string ip;
    int remotePort = -1;
    stream.get_remote_ip_and_port(ip, remotePort);
    // The registry points at a local variable, so the entry must be gone before this function
    // returns.
    Register(remotePort, {sock, &stream});
    bool connectionClosed = false;
    bool served = process_request(stream, /*close_connection=*/true, connectionClosed, nullptr);
    // Unregistered before the descriptor is closed, so a drop never reaches a reused one.
    Unregister(remotePort);
    // A shutdown would send an orderly end first; an aborted connection is only closed,
    // which with its zero linger time sends the reset.
    if (!stream.Aborted()) shutdown(sock, SHUT_RDWR);
    close(sock);
    if (auto what = stream.Expired(); what && _report) _report(remotePort, *what);
    return served;
}

}  // namespace evalserver
