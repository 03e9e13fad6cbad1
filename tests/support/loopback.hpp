#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/engine.hpp"

namespace testing_support {

// A cpp-httplib server on 127.0.0.1 with a free port, run on its own thread, for tests
// that need a server with a particular behaviour (an error status, a stall, an odd body).
class LoopbackServer {
public:
    LoopbackServer();
    // Serves HTTPS with the given certificate and key files.
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Add routes before Start().
    httplib::Server& Routes() { return *_server; }
    bool Start();
    void Stop();
    std::string Url() const;  // "http://127.0.0.1:PORT" (https for the TLS server)

    // For handlers that must never answer: returns once the server is stopping.
    void WaitUntilStopping();

private:
    std::unique_ptr<httplib::Server> _server;
    std::string _scheme;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _stopping;
    bool _stopRequested = false;
};

// Waits for network completions in a headless engine: steps frames of 1/60 s until `done`
// holds, letting real time pass between frames only while it does not; false when
// `realTimeout` seconds of wall time went by first.
bool StepUntil(engine::Engine& engine, const std::function<bool()>& done, double realTimeout = 10.0);

}  // namespace testing_support
