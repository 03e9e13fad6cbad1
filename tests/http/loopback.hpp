#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/headless_fixture.hpp"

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

// A headless engine test that waits for network completions: frames are stepped with the
// fixed clock, and real time passes between them only while a condition is still false.
class NetworkTest : public HeadlessTest {
protected:
    // Steps frames until `done` holds or `realTimeout` seconds of wall time have passed.
    bool StepUntil(const std::function<bool()>& done, double realTimeout = 10.0);
};

}  // namespace testing_support
