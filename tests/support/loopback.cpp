/*
 * Runs an HTTP or HTTPS server on a background thread and steps an engine until a condition holds.
 * Start binds, launches the thread and waits for it to listen; Stop wakes blocked handlers, ends
 * the listening and joins.
 */
#include "support/loopback.hpp"

#include <chrono>

namespace testing_support {

LoopbackServer::LoopbackServer() : _server(std::make_unique<httplib::Server>()), _scheme("http") {}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : _server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), _scheme("https") {}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
    // One request per connection: an idle kept-alive connection would hold Stop() back.
    _server->set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known to Url as soon as Start returns.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) return false;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LoopbackServer::Stop() {
    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between its
        // check and its wait.
        std::lock_guard lock(_mutex);
        _stopRequested = true;
    }
    // Must precede the join, which a handler still blocked in WaitUntilStopping would hold up.
    _stopping.notify_all();
    // True when the server never started or was already joined, so the destructor can follow an
    // explicit Stop.
    if (!_thread.joinable()) return;
    _server->stop();
    _thread.join();
}

std::string LoopbackServer::Url() const { return _scheme + "://127.0.0.1:" + std::to_string(_port); }

void LoopbackServer::WaitUntilStopping() {
    std::unique_lock lock(_mutex);
    _stopping.wait(lock, [this] { return _stopRequested; });
}

bool StepUntil(engine::Engine& engine, const std::function<bool()>& done, double realTimeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeout);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.Step(1.0 / 60.0);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
