#pragma once

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace evalserver {

// How long one connection may keep the server waiting on it. Each is a budget of waiting
// time, not of time spent handling: a request may spend `read` waiting for its bytes to
// arrive, its answer may spend `write` waiting for the client to take them.
struct ConnectionLimits {
    std::chrono::milliseconds read{30'000};
    std::chrono::milliseconds write{30'000};
};

// Once raised, ends the waits of every stream that shares it. Backed by an eventfd so
// that a wait in poll() wakes at once.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const { return _raised; }
    int Fd() const { return _fd; }

private:
    int _fd;
    std::atomic<bool> _raised{false};
};

// One connection's socket as cpp-httplib reads and writes it, held to ConnectionLimits.
// Once the stop signal is raised, reads fail and so does any write that would have to
// wait: answers already in hand still leave when the socket takes them at once.
class LimitedStream final : public httplib::Stream {
public:
    LimitedStream(socket_t sock, const ConnectionLimits& limits, const StopSignal& stop);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    // Writes all of `size` bytes or fails (-1).
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return _sock; }

    // What the connection was doing when it ran out of time, or nothing when it did not.
    std::optional<std::string_view> Expired() const { return _expired; }
    // From now on nothing more is read or written: the connection is to end in a reset.
    void Abort() { _aborted = true; }
    bool Aborted() const { return _aborted; }

private:
    using Budget = std::chrono::steady_clock::duration;

    // Waits until the socket is ready for `events` (POLLIN or POLLOUT), spending `budget`.
    bool WaitFor(short events, Budget& budget) const;
    bool Fill();

    socket_t _sock;
    const StopSignal& _stop;
    // cpp-httplib's const is_readable()/is_writable() wait, and waiting spends the budgets.
    mutable Budget _readBudget;
    mutable Budget _writeBudget;
    mutable std::optional<std::string_view> _expired;
    std::atomic<bool> _aborted{false};
    std::array<char, 16 * 1024> _buffer{};
    std::size_t _begin = 0;
    std::size_t _end = 0;
};

// A cpp-httplib server whose connections carry one request each, read and written
// through a LimitedStream, with a fixed number of threads serving requests at once.
class BoundedServer : public httplib::Server {
public:
    // Told of each connection that ran out of time: the client's port and what it was doing.
    using ExpiryReport = std::function<void(int remotePort, std::string_view what)>;

    BoundedServer(const ConnectionLimits& limits, std::size_t threads, ExpiryReport report);

    // Shuts down (without closing) this server's connection from that client port, so
    // that its peer sees it end without an answer. False when there is none.
    bool DropConnection(int remotePort);
    // Makes this server's connection from that client port end in a TCP reset instead of
    // an answer: nothing more is read from it or written to it, and it is closed with a
    // zero linger time, so the peer gets an RST rather than an orderly end. False when
    // there is none.
    bool ResetConnection(int remotePort);
    // Raises the stop signal, so no connection keeps the server waiting any longer, and
    // stops accepting. listen_after_bind() returns once the handlers under way are done.
    void StopServing();

private:
    struct Connection {
        socket_t sock;
        LimitedStream* stream;
    };

    bool process_and_close_socket(socket_t sock) override;
    void Register(int remotePort, const Connection& connection);
    void Unregister(int remotePort);

    const ConnectionLimits _limits;
    const ExpiryReport _report;
    StopSignal _stop;
    std::mutex _mutex;
    std::map<int, Connection> _byRemotePort;
};

}  // namespace evalserver
