#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.hpp"
#include "faults.hpp"
#include "inbox.hpp"
#include "received_request.hpp"

namespace evalserver {

inline constexpr std::string_view k_ResearcherPath = "/api/v1/researcher";
inline constexpr std::string_view k_TokenPath = "/api/v1/sanctum/token";
inline constexpr std::string_view k_UserPath = "/api/v1/user";
inline constexpr std::string_view k_SyncPath = "/api/v1/app/sync";

enum class LogLevel { Info, Warning, Error };
const char* LogLevelName(LogLevel level);

// Receives one log line. Called from the server's threads, one call at a time.
using LogSink = std::function<void(LogLevel level, std::string_view line)>;

struct EvalServerConfig {
    std::vector<Account> accounts;
    std::filesystem::path inboxDir;
    int morvelPort = 0;  // 0 picks a free port
    int palundraPort = 0;
    std::vector<FaultRule> faults;  // armed when the server is constructed
    bool recordRequests = true;     // keep every request for Requests()
    LogSink log;                    // empty: lines go to standard error
    // A request whose declared body is larger gets 413 before any of the body is read.
    std::size_t maxBodyBytes = 64 * 1024 * 1024;
    // Time a request may spend arriving, and its answer waiting for the client to take it.
    std::chrono::milliseconds readTimeout{30'000};
    std::chrono::milliseconds writeTimeout{30'000};
    std::size_t threadsPerPort = 32;  // requests each port serves at once
};

// A reference evaluation server for both platforms, on 127.0.0.1 only: the morvel port
// serves the researcher check, token, user and sync endpoints, the palundra port the
// last three. Each connection carries one request, held to the read and write limits.
// A request that its headers settle is answered before its body is read: an upload
// without a valid token gets 401, a body without a Content-Length 411, one above
// maxBodyBytes 413; these are recorded but no fault applies to them. An upload identical
// to one the inbox holds is answered with success without a second copy. Handlers run
// on the server's own threads; every public operation is thread-safe. Passwords and
// tokens never reach the log.
class EvalServer {
public:
    explicit EvalServer(EvalServerConfig config);
    ~EvalServer();
    EvalServer(const EvalServer&) = delete;
    EvalServer& operator=(const EvalServer&) = delete;

    // Creates the inbox and binds both ports. False (and logged) on failure. A server
    // is started once.
    bool Start();
    // Wakes delayed, held and stalled requests (their connections close unanswered), ends
    // every wait on a client at once (requests still arriving are cut off, answers that
    // the socket takes at once still leave), lets handlers under way finish and joins the
    // threads. Idempotent.
    void Stop();
    bool IsRunning() const;

    std::string MorvelUrl() const;    // "http://127.0.0.1:PORT", no trailing slash
    std::string PalundraUrl() const;
    std::string ResearcherUrl() const;  // the full URL of the researcher check

    void InjectFault(const FaultRule& rule);
    void ClearFaults();

    std::vector<ReceivedRequest> Requests() const;
    void ClearRequests();
    // Waits until at least `count` requests have been recorded; false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    std::vector<StoredUpload> Uploads() const;
    const std::filesystem::path& InboxDir() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace evalserver
