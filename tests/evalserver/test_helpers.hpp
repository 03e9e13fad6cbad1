#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "eval_server.hpp"

namespace evalserver::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Collects what a server logs; safe to read while the server runs.
class LogLines {
public:
    LogSink Sink();
    std::vector<std::string> Lines() const;
    bool AnyContains(std::string_view text) const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

std::string ReadFile(const std::filesystem::path& path);

// How long a raw client waits for the server before it gives up: far above any limit a
// test gives the server, so that it only runs out when the server misbehaves.
inline constexpr std::chrono::seconds k_ClientPatience{30};

// The port of "http://127.0.0.1:PORT".
int PortOf(const std::string& url);

// A socket to 127.0.0.1, for requests that an HTTP client would not send: cut short,
// refused before their body, or never finished.
class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return _fd >= 0; }
    bool Send(std::string_view bytes);
    // What the server sends until it has sent `end` (included) or closes the connection.
    std::string ReadUntil(std::string_view end);
    std::string ReadUntilClosed() { return ReadUntil({}); }
    // Reads and drops what arrives for up to `wait`; true once the server has ended the connection.
    bool EndedWithin(std::chrono::milliseconds wait);
    // Sends the bytes, then reads and drops what arrives until the server ends the
    // connection; true when it ended it with a reset, while the bytes were still going out
    // or after, rather than an orderly close.
    bool SendAndSeeReset(std::string_view bytes);
    void Close();

private:
    int _fd;
};

// A client that sends the start of a request, then, when `drip` is set, one more header
// line every 50 ms, from its own thread, until the server ends the connection. It gives
// up after k_ClientPatience and closes its side.
class SlowClient {
public:
    SlowClient(int port, std::string start, bool drip);
    ~SlowClient();
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    // Waits for the client to finish; true when the server ended the connection before
    // the client gave up.
    bool ClosedByServer();

private:
    void Run(bool drip);

    RawClient _socket;
    std::atomic<bool> _closedByServer{false};
    std::thread _thread;
};

}  // namespace evalserver::testing
