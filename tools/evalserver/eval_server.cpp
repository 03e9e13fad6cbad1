/*
 * Runs two loopback HTTP servers, one per platform, that check accounts, issue tokens, accept
 * uploads into an inbox and misbehave on demand. A request is first screened on its headers by
 * Screen; if it passes, its route draws a fault, builds a ReceivedRequest and calls Serve, which
 * records it and then sends the handler's reply, a faulty one or none. Both listeners share the
 * accounts, tokens, fault plan and inbox, and their changing state is guarded by one mutex. A
 * server can be started once, and Stop wakes waiting handlers before it joins the threads.
 */
#include "eval_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "bounded_server.hpp"
#include "token_registry.hpp"

namespace evalserver {
namespace {

using nlohmann::json;

constexpr const char* k_LoopbackHost = "127.0.0.1";
constexpr const char* k_JsonType = "application/json";
// Includes the space, so what follows the prefix is the token itself. The match is case-sensitive.
constexpr std::string_view k_BearerPrefix = "Bearer ";
// Longer delays are stalls in all but name; the cap keeps the deadline arithmetic sound.
constexpr double k_MaxDelaySeconds = 24 * 60 * 60;

// What a handler answers, and why, for the log (never a secret).
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = k_JsonType;
    std::string note;
    LogLevel level = LogLevel::Info;
};

Reply JsonReply(const json& body, std::string note) { return {200, body.dump(), k_JsonType, std::move(note)}; }

// The message goes to the client and the note only to the log, so the note may say more than the
// caller is told. Statuses from 500 up are logged as errors, the rest as warnings.
Reply Refusal(int status, const std::string& message, std::string note) {
    return {status, json{{"message", message}}.dump(), k_JsonType, std::move(note),
            status >= 500 ? LogLevel::Error : LogLevel::Warning};
}

// substr() shortens its count to the text's length, so a text shorter than the prefix compares
// unequal instead of reading past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsUrlEncoded(std::string_view contentType) {
    // A prefix test, so a value with parameters such as "; charset=UTF-8" still counts.
    return StartsWith(contentType, "application/x-www-form-urlencoded");
}

std::optional<std::string> StringMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<long long> IntegerMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // An unsigned value above the signed maximum would turn negative in the conversion below, so
    // it counts as absent.
    if (it->is_number_unsigned() &&
        it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return it->get<long long>();
}

// cpp-httplib adds the peer's and its own address as pseudo headers; they are not the client's.
bool IsPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

ReceivedRequest RecordHeaders(const std::string& platform, const httplib::Request& req) {
    ReceivedRequest record{platform, req.method, req.path, {}, {}, {}};
    for (const auto& [name, value] : req.headers)
        if (!IsPseudoHeader(name)) record.headers.emplace_back(name, value);
    return record;
}

// A request whose body cpp-httplib has already read.
ReceivedRequest RecordRead(const std::string& platform, const httplib::Request& req) {
    ReceivedRequest record = RecordHeaders(platform, req);
    record.body = req.body;
    // cpp-httplib has already split a multipart body into req.files, which is ordered by part name
    // and not by arrival. ReadForm exists for the route where the order sent matters.
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files)
            record.fields.push_back({part.name, part.content, part.filename, part.content_type});
    } else if (IsUrlEncoded(req.get_header_value("Content-Type"))) {
        record.fields = ParseUrlEncodedForm(req.body);
    }
    return record;
}

// Reads the body of a streamed request, keeping multipart parts in the order sent. Stops,
// giving false, once `limit` bytes of content are in: the rest stays unread.
bool ReadForm(const httplib::Request& req, const httplib::ContentReader& reader, ReceivedRequest& record,
              std::size_t limit) {
    std::size_t read = 0;
    // Called after a chunk has been stored, so the chunk that reaches the limit is kept whole.
    // With a limit of 500 and chunks of 300, the first continues and the second stops the reading
    // at 600. For multipart only the content of the parts counts, not boundaries or part headers.
    auto withinLimit = [&](std::size_t size) { return (read += size) < limit; };
    if (req.is_multipart_form_data()) {
        return reader(
            [&](const httplib::MultipartFormData& part) {
                // Opens a field with an empty value. The content callback then appends to the last
                // field, however many chunks the part arrives in.
                record.fields.push_back({part.name, {}, part.filename, part.content_type});
                return true;
            },
            [&](const char* data, std::size_t size) {
                if (record.fields.empty()) return false;
                record.fields.back().value.append(data, size);
                return withinLimit(size);
            });
    }
    bool complete = reader([&](const char* data, std::size_t size) {
        record.body.append(data, size);
        return withinLimit(size);
    });
    // Also runs when reading stopped early, so the fields then hold whatever part of the form had
    // arrived.
    if (IsUrlEncoded(record.Header("Content-Type"))) record.fields = ParseUrlEncodedForm(record.body);
    return complete;
}

// The body length the request declares, read as cpp-httplib reads it; 0 without one.
unsigned long long DeclaredLength(const ReceivedRequest& record) {
    // Text without leading digits gives 0, and a number too large for the type gives the largest
    // value, so an absurd length does not wrap to a small one before the size check.
    return std::strtoull(record.Header("Content-Length").c_str(), nullptr, 10);
}

bool IsUpload(const ReceivedRequest& record) { return record.method == "POST" && record.path == k_SyncPath; }

// The first name that more than one field of the form carries, if any.
std::optional<std::string> RepeatedFieldName(const std::vector<FormField>& fields) {
    // Holds views into the fields' names, which stay put because the vector is not changed while
    // the set lives.
    std::set<std::string_view> seen;
    for (const auto& field : fields)
        if (!seen.insert(field.name).second) return field.name;
    return std::nullopt;
}

// A user id as decimal text, nothing before or after it.
std::optional<long long> ParseUserId(std::string_view text) {
    long long id = 0;
    // from_chars accepts neither leading spaces nor a plus sign, though a minus sign is read. The
    // check on `end` refuses trailing text: "12" gives 12, "12 " and "12a" give nothing, and so
    // does an empty field.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

// The image or audio part of an upload: absent is fine, but when present it must be a
// file part whose name cannot leave the upload's folder or replace a file the server writes.
bool ReadFilePart(const ReceivedRequest& record, std::string_view name, std::optional<UploadFile>& file,
                  std::string& error) {
    const FormField* field = record.Field(name);
    if (!field) return true;
    if (field->fileName.empty()) {
        error = std::string(name) + " is not a file part";
        return false;
    }
    // The name is checked before the UploadFile is made, so a file handed to the inbox has passed
    // both tests.
    if (!IsPlainFileName(field->fileName) || IsReservedFileName(field->fileName)) {
        error = std::string(name) + " has an unsafe file name";
        return false;
    }
    file = UploadFile{field->fileName, field->value};
    return true;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    // Reached only by a value that is none of the three named levels.
    return "?";
}

// One platform's port: its cpp-httplib server and the thread that accepts on it.
struct Listener {
    Listener(std::string_view platformKey, int port, const ConnectionLimits& limits, std::size_t threads,
             BoundedServer::ExpiryReport report)
        : platform(platformKey), requestedPort(port), server(limits, threads, std::move(report)) {}

    std::string platform;
    int requestedPort;
    // Stays 0 until Bind succeeds. Start launches only listeners with a positive port, and the
    // URLs are built from this value, not from requestedPort.
    std::atomic<int> port{0};
    BoundedServer server;
    std::thread thread;
    // Set when listen_after_bind() has returned. It ends the wait in Launch if the accept loop
    // fails at once and is_running() never becomes true.
    std::atomic<bool> finished{false};
};

namespace {

// How the log names a request: "morvel POST /api/v1/app/sync".
std::string RequestLine(const Listener& listener, const ReceivedRequest& record) {
    return listener.platform + " " + record.method + " " + record.path;
}

}  // namespace

// `mutex` guards the flags, faults, tokens, requests and uploads, and the inbox while an upload is
// looked up and stored. The accounts sit in the const config and are read without it. Log is
// called with `mutex` released.
struct EvalServer::Impl {
    explicit Impl(EvalServerConfig cfg);

    // Pointers to members. They and the listener references captured by the routes stay valid
    // because the Impl lives behind a unique_ptr and does not move.
    std::array<Listener*, 2> Listeners() { return {&morvel, &palundra}; }
    ConnectionLimits Limits() const { return {config.readTimeout, config.writeTimeout}; }
    BoundedServer::ExpiryReport ExpiryLog(std::string_view platform);
    void Route(Listener& listener);
    bool Bind(Listener& listener);
    void Launch(Listener& listener);
    void Log(LogLevel level, const std::string& line);

    // Answers, records and logs a request that its headers settle; false when they do not.
    bool Screen(const Listener& listener, const httplib::Request& req, httplib::Response& res);
    std::optional<Reply> RefusalOnHeaders(const std::string& platform, const ReceivedRequest& record);

    // Records the request, then answers it through `answer` unless the fault it drew says otherwise.
    void Serve(Listener& listener, const std::optional<Fault>& fault, const ReceivedRequest& record,
               const httplib::Request& req, httplib::Response& res,
               const std::function<Reply(const ReceivedRequest&)>& answer);
    void ServeUnknown(const Listener& listener, const httplib::Request& req, httplib::Response& res);
    void Answer(const std::string& line, const Reply& reply, LogLevel level, httplib::Response& res);
    void Record(const ReceivedRequest& record);
    // Counts one more request to the endpoint and gives the fault it must suffer, if any.
    std::optional<Fault> NextFault(Endpoint endpoint);
    // The answer a fault gives, or none when the connection must close unanswered.
    std::optional<Reply> FaultReply(const Fault& fault, const std::function<Reply()>& answer);
    // Waits the given seconds, or until Stop() when none are given; false when Stop() came first.
    bool WaitUnlessStopped(std::optional<double> seconds);

    Reply Researcher(const ReceivedRequest& record) const;
    Reply Token(const std::string& platform, const ReceivedRequest& record);
    Reply User(const std::string& platform, const ReceivedRequest& record);
    Reply Sync(const std::string& platform, const ReceivedRequest& record, bool formRead);
    std::optional<Reply> CheckUploader(const ReceivedRequest& record, const Account& account) const;
    std::optional<std::size_t> FindAccount(const std::string& email, const std::string& platform) const;
    std::optional<std::size_t> Authenticate(const std::string& platform, const ReceivedRequest& record);

    // Must stay ahead of the inbox and the listeners: members are built in the order they are
    // declared, and those are built from config.
    const EvalServerConfig config;
    Inbox inbox;
    Listener morvel{k_Morvel, config.morvelPort, Limits(), config.threadsPerPort, ExpiryLog(k_Morvel)};
    Listener palundra{k_Palundra, config.palundraPort, Limits(), config.threadsPerPort, ExpiryLog(k_Palundra)};

    mutable std::mutex mutex;
    // Signalled when a request is recorded and when the server begins to stop.
    mutable std::condition_variable changed;
    // Set by the first call to Start and never cleared, whereas `running` follows the servers and
    // `stopping` releases the handlers that wait.
    bool started = false;
    bool running = false;
    bool stopping = false;
    FaultPlan faults;
    TokenRegistry tokens;
    std::vector<ReceivedRequest> requests;
    std::vector<StoredUpload> uploads;

    // Separate from `mutex`, so a log callback may call Requests() or Uploads(). The callback runs
    // with this one held, so it must not call anything that logs.
    std::mutex logMutex;
};

// Arms the configured faults and sets the routes before any port is bound, so the first request
// already finds both in place.
EvalServer::Impl::Impl(EvalServerConfig cfg) : config(std::move(cfg)), inbox(config.inboxDir) {
    for (const auto& rule : config.faults) faults.Arm(rule);
    for (Listener* listener : Listeners()) Route(*listener);
}

BoundedServer::ExpiryReport EvalServer::Impl::ExpiryLog(std::string_view platform) {
    // Built while the members are still being constructed, so it only stores `this`; it logs
    // later, once connections are served. The platform is copied because the report outlives this
    // call.
    return [this, platform = std::string(platform)](int remotePort, std::string_view what) {
        Log(LogLevel::Warning,
            platform + " connection from port " + std::to_string(remotePort) + " closed: " + std::string(what));
    };
}

void EvalServer::Impl::Route(Listener& listener) {
    auto& server = listener.server;
    // Only SO_REUSEADDR: cpp-httplib's default also sets SO_REUSEPORT, which would let a
    // second server bind a port that is already taken and share its connections.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Both run once the headers are in and before any of the body is read; a client that
    // waits for "100 Continue" is refused before it sends the body at all.
    server.set_pre_routing_handler([this, &listener](const httplib::Request& req, httplib::Response& res) {
        return Screen(listener, req, res) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_expect_100_continue_handler([this, &listener](const httplib::Request& req, httplib::Response& res) {
        // Any status other than 100 makes cpp-httplib send the refusal instead of asking for the
        // body.
        return Screen(listener, req, res) ? res.status : 100;
    });

    // On palundra this path is not registered, so it falls through to the catch-all route and gets
    // a 404.
    if (listener.platform == k_Morvel) {
        server.Post(std::string(k_ResearcherPath), [this, &listener](const httplib::Request& req, httplib::Response& res) {
            // Faults are drawn in the route handlers, so a request that Screen refused is not
            // counted and leaves an armed fault for the next one.
            Serve(listener, NextFault(Endpoint::Researcher), RecordRead(listener.platform, req), req, res,
                  [this](const ReceivedRequest& record) { return Researcher(record); });
        });
    }
    server.Post(std::string(k_TokenPath), [this, &listener](const httplib::Request& req, httplib::Response& res) {
        Serve(listener, NextFault(Endpoint::Token), RecordRead(listener.platform, req), req, res,
              [this, &listener](const ReceivedRequest& record) { return Token(listener.platform, record); });
    });
    server.Get(std::string(k_UserPath), [this, &listener](const httplib::Request& req, httplib::Response& res) {
        Serve(listener, NextFault(Endpoint::User), RecordRead(listener.platform, req), req, res,
              [this, &listener](const ReceivedRequest& record) { return User(listener.platform, record); });
    });
    // Streamed, so multipart parts keep their order and a url-encoded form is not held to
    // cpp-httplib's 8 KB limit for forms it parses itself. The fault is drawn before the
    // body is read, so that a reset can cut the upload off halfway through it.
    server.Post(std::string(k_SyncPath),
                [this, &listener](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
                    ReceivedRequest record = RecordHeaders(listener.platform, req);
                    const std::optional<Fault> fault = NextFault(Endpoint::Sync);
                    const bool cutOff = fault && fault->kind == FaultKind::Reset;
                    // Without a reset the limit is out of reach and the form is read whole. With
                    // one, a declared length of 1000 stops the reading once 500 bytes of content
                    // are in.
                    const std::size_t limit =
                        cutOff ? DeclaredLength(record) / 2 : std::numeric_limits<std::size_t>::max();
                    // A cut-off read gives false, but Sync never sees it: a Reset fault closes the
                    // connection without calling the handler.
                    bool formRead = ReadForm(req, reader, record, limit);
                    Serve(listener, fault, record, req, res, [&](const ReceivedRequest& received) {
                        return Sync(listener.platform, received, formRead);
                    });
                });

    auto unknown = [this, &listener](const httplib::Request& req, httplib::Response& res) {
        ServeUnknown(listener, req, res);
    };
    // Registered last, because cpp-httplib takes the first route that matches and ".*" would
    // otherwise hide the ones above.
    server.Get(".*", unknown);
    server.Post(".*", unknown);
    server.Put(".*", unknown);
}

bool EvalServer::Impl::Bind(Listener& listener) {
    // A requested port of 0 lets the system choose a free one. Otherwise the result is the
    // requested port, or -1 when it cannot be bound.
    int port = listener.requestedPort == 0 ? listener.server.bind_to_any_port(k_LoopbackHost)
               : listener.server.bind_to_port(k_LoopbackHost, listener.requestedPort) ? listener.requestedPort
                                                                                      : -1;
    if (port <= 0) {
        Log(LogLevel::Error, "cannot listen on " + std::string(k_LoopbackHost) + ":" +
                                 std::to_string(listener.requestedPort) + " for " + listener.platform);
        return false;
    }
    listener.port = port;
    return true;
}

void EvalServer::Impl::Launch(Listener& listener) {
    listener.thread = std::thread([&listener] {
        listener.server.listen_after_bind();
        listener.finished = true;
    });
    // stop() only takes effect once the accept loop runs, so Stop() must not come earlier.
    while (!listener.server.is_running() && !listener.finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void EvalServer::Impl::Log(LogLevel level, const std::string& line) {
    std::lock_guard lock(logMutex);
    if (config.log) {
        config.log(level, line);
    } else {
        std::fprintf(stderr, "evalserver [%s] %s\n", LogLevelName(level), line.c_str());
    }
}

void EvalServer::Impl::Record(const ReceivedRequest& record) {
    std::lock_guard lock(mutex);
    // With recording switched off the list stays empty, so WaitForRequests with a count above 0
    // can only time out.
    if (config.recordRequests) requests.push_back(record);
    changed.notify_all();
}

std::optional<Fault> EvalServer::Impl::NextFault(Endpoint endpoint) {
    // Counting and choosing happen under one lock, so two requests arriving together take separate
    // places in the fault plan.
    std::lock_guard lock(mutex);
    return faults.NextRequest(endpoint);
}

bool EvalServer::Impl::WaitUnlessStopped(std::optional<double> seconds) {
    std::unique_lock lock(mutex);
    auto isStopping = [this] { return stopping; };
    // Without a time only Stop() ends the wait, so the result here is false in every case.
    if (!seconds) {
        changed.wait(lock, isStopping);
        return false;
    }
    // Forced into the range from 0 to a day: -5 becomes no wait at all, and 1000000 becomes 86400.
    auto wait = std::chrono::duration<double>(std::clamp(*seconds, 0.0, k_MaxDelaySeconds));
    // wait_for gives the value of `stopping` at the end, so the negation is true when the full
    // time has passed.
    return !changed.wait_for(lock, wait, isStopping);
}

// The handler is passed as a function so that each fault decides whether and when it runs. Status
// and body faults never run it, so an upload they hit is not stored and a token they hit is not
// issued.
std::optional<Reply> EvalServer::Impl::FaultReply(const Fault& fault, const std::function<Reply()>& answer) {
    switch (fault.kind) {
        case FaultKind::ErrorStatus:
            return Reply{fault.status, json{{"message", "Injected fault."}}.dump(), k_JsonType, "injected status"};
        case FaultKind::EmptyBody: return Reply{200, "", k_JsonType, "injected empty body"};
        case FaultKind::NonJsonBody:
            return Reply{200, "<html><body>Service temporarily unavailable</body></html>", "text/html",
                         "injected non-JSON body"};
        case FaultKind::Delay: {
            // Waits before the request is handled: if Stop() comes first, nothing has been stored
            // or issued.
            if (!WaitUnlessStopped(fault.seconds)) return std::nullopt;
            Reply reply = answer();
            reply.note += reply.note.empty() ? "after injected delay" : ", after injected delay";
            return reply;
        }
        case FaultKind::Hold: {
            // Handles the request first and then withholds the answer. An upload is therefore
            // already in the inbox while its client still waits, or even if the client never hears
            // of it.
            Reply reply = answer();
            if (!WaitUnlessStopped(fault.seconds)) return std::nullopt;
            reply.note += reply.note.empty() ? "held back by injection" : ", held back by injection";
            return reply;
        }
        // Keeps its serving thread busy until Stop(), so with as many stalls as threadsPerPort the
        // port serves nothing else.
        case FaultKind::Stall: WaitUnlessStopped(std::nullopt); return std::nullopt;
        case FaultKind::Drop:
        case FaultKind::Reset: return std::nullopt;
    }
    return std::nullopt;
}

void EvalServer::Impl::Answer(const std::string& line, const Reply& reply, LogLevel level, httplib::Response& res) {
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    // The body is left out of the log because a token reply carries the token there.
    Log(level, line + " -> " + std::to_string(reply.status) + (reply.note.empty() ? "" : " (" + reply.note + ")"));
}

std::optional<Reply> EvalServer::Impl::RefusalOnHeaders(const std::string& platform, const ReceivedRequest& record) {
    // The token comes first: an unauthenticated upload is refused whatever its size.
    if (IsUpload(record) && !Authenticate(platform, record))
        return Refusal(401, "Unauthenticated.", "bad or missing token");
    // A transfer encoding such as chunked announces no size, so the limit below could not be
    // applied before reading.
    if (!record.Header("Transfer-Encoding").empty())
        return Refusal(411, "The body needs a Content-Length.", "body without a declared length");
    auto length = DeclaredLength(record);
    // A body of exactly maxBodyBytes is accepted. The figure is the declared one, since nothing
    // has been read yet.
    if (length > config.maxBodyBytes)
        return Refusal(413, "The body is too large.",
                       "body of " + std::to_string(length) + " bytes, over the limit of " +
                           std::to_string(config.maxBodyBytes));
    return std::nullopt;
}

bool EvalServer::Impl::Screen(const Listener& listener, const httplib::Request& req, httplib::Response& res) {
    // Holds headers only, so a refused request is recorded with an empty body and no fields.
    ReceivedRequest record = RecordHeaders(listener.platform, req);
    auto refusal = RefusalOnHeaders(listener.platform, record);
    // Nothing is recorded for a request that passes. A client that waits for "100 Continue" goes
    // through here twice, and this keeps its request from being recorded twice.
    if (!refusal) return false;
    Record(record);
    Answer(RequestLine(listener, record), *refusal, refusal->level, res);
    return true;
}

void EvalServer::Impl::Serve(Listener& listener, const std::optional<Fault>& fault, const ReceivedRequest& record,
                             const httplib::Request& req, httplib::Response& res,
                             const std::function<Reply(const ReceivedRequest&)>& answer) {
    const std::string line = RequestLine(listener, record);
    // Done before the answer is worked out, so WaitForRequests can wake while a stalled or delayed
    // request is still open.
    Record(record);
    // Without a fault there is always a reply. An empty one therefore implies a fault, which is
    // what allows fault-> to be used below.
    auto reply = fault ? FaultReply(*fault, [&] { return answer(record); }) : answer(record);
    if (!reply) {
        std::string injected = std::string("injected ") + FaultKindName(fault->kind);
        // The connection is looked up by the client's port. This runs on the thread serving it, so
        // it is still registered.
        const bool closed = fault->kind == FaultKind::Reset ? listener.server.ResetConnection(req.remote_port)
                                                            : listener.server.DropConnection(req.remote_port);
        if (closed) {
            Log(LogLevel::Info, line + " -> closed without answer (" + injected + ")");
        } else {
            Log(LogLevel::Error, line + " -> the connection could not be dropped (" + injected + ")");
        }
        return;
    }
    // A reply given under a fault is logged as Info whatever its status, so an injected 500 does
    // not show up as an error of the server.
    Answer(line, *reply, fault ? LogLevel::Info : reply->level, res);
}

// Draws no fault, so calls to unknown paths do not shift the counts of the real endpoints. On
// morvel and palundra alike the request is still recorded.
void EvalServer::Impl::ServeUnknown(const Listener& listener, const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest record = RecordRead(listener.platform, req);
    Record(record);
    Reply notFound = Refusal(404, "Not found.", "no such endpoint");
    Answer(RequestLine(listener, record), notFound, notFound.level, res);
}

// Gives an index, which is what the token registry stores. It stays valid for the server's
// lifetime because the account list is const.
std::optional<std::size_t> EvalServer::Impl::FindAccount(const std::string& email, const std::string& platform) const {
    for (std::size_t i = 0; i < config.accounts.size(); ++i)
        if (config.accounts[i].email == email && config.accounts[i].platform == platform) return i;
    return std::nullopt;
}

std::optional<std::size_t> EvalServer::Impl::Authenticate(const std::string& platform, const ReceivedRequest& record) {
    std::string header = record.Header("Authorization");
    if (!StartsWith(header, k_BearerPrefix)) return std::nullopt;
    std::optional<std::size_t> index;
    {
        // Covers only the lookup. The account comparison below reads const data and needs no lock.
        std::lock_guard lock(mutex);
        index = tokens.Find(std::string_view(header).substr(k_BearerPrefix.size()));
    }
    // Both ports share one token registry, so a token issued on morvel is found on palundra too
    // and has to be turned away here.
    if (!index || config.accounts[*index].platform != platform) return std::nullopt;
    return index;
}

Reply EvalServer::Impl::Researcher(const ReceivedRequest& record) const {
    // Parsing does not throw. Broken text gives a discarded value, which is no object, so both
    // members stay empty and the request gets a 400.
    json body = json::parse(record.body, nullptr, false);
    auto email = body.is_object() ? StringMember(body, "email") : std::nullopt;
    auto testId = body.is_object() ? IntegerMember(body, "test_id") : std::nullopt;
    if (!email || !testId) return Refusal(400, "The request needs email and test_id.", "unreadable body");

    std::string test = "test " + std::to_string(*testId);
    // Searches the accounts of both platforms, but IsResearcherOf holds only for morvel ones, so a
    // palundra account with the same e-mail never matches.
    bool researcher = std::any_of(config.accounts.begin(), config.accounts.end(), [&](const Account& account) {
        return account.email == *email && account.IsResearcherOf(*testId);
    });
    if (!researcher) return Refusal(404, "Not a researcher of this test.", *email + " is no researcher of " + test);
    return JsonReply(json{{"researcher", true}}, *email + " is a researcher of " + test);
}

Reply EvalServer::Impl::Token(const std::string& platform, const ReceivedRequest& record) {
    json body = json::parse(record.body, nullptr, false);
    auto email = body.is_object() ? StringMember(body, "email") : std::nullopt;
    auto password = body.is_object() ? StringMember(body, "password") : std::nullopt;
    if (!email || !password) return Refusal(400, "The request needs email and password.", "unreadable body");

    auto index = FindAccount(*email, platform);
    // An unknown e-mail and a wrong password get the same answer. The hash check is slow by design
    // and runs without the mutex, so other requests are not held up by it.
    if (!index || !VerifyPassword(config.accounts[*index].passwordHash, *password))
        return Refusal(401, "Invalid credentials.", "wrong credentials for " + *email);
    std::string token;
    {
        std::lock_guard lock(mutex);
        token = tokens.Issue(*index);
    }
    if (token.empty()) return Refusal(500, "No token could be issued.", "libsodium is unavailable");
    // The body is the bare token as plain text, not JSON as in the other successful replies.
    return Reply{200, token, "text/plain", "token issued to " + *email};
}

Reply EvalServer::Impl::User(const std::string& platform, const ReceivedRequest& record) {
    auto index = Authenticate(platform, record);
    if (!index) return Refusal(401, "Unauthenticated.", "bad or missing token");
    const Account& account = config.accounts[*index];
    return JsonReply(json{{"id", account.userId}, {"name", account.name}, {"profile_photo_url", account.profilePhotoUrl}},
                     "user " + account.email);
}

Reply EvalServer::Impl::Sync(const std::string& platform, const ReceivedRequest& record, bool formRead) {
    // Screen has already refused uploads without a valid token but kept no result, so the account
    // is looked up again here.
    auto index = Authenticate(platform, record);
    if (!index) return Refusal(401, "Unauthenticated.", "bad or missing token");
    std::string contentType = record.Header("Content-Type");
    if (!StartsWith(contentType, "multipart/form-data") && !IsUrlEncoded(contentType))
        return Refusal(400, "The upload must be a form.", "not a form");
    // Tested after the content type, so a body that is not a form gets the message that fits it.
    if (!formRead) return Refusal(400, "The form could not be read.", "unreadable form");
    // Makes the lookups by name below unambiguous: a form with two userId fields is refused
    // instead of one of them being picked.
    if (auto repeated = RepeatedFieldName(record.fields))
        return Refusal(400, "Each form field may appear only once.", "field " + *repeated + " appears more than once");
    const FormField* document = record.Field("json");
    if (!document) return Refusal(400, "The form needs a json field.", "missing json field");
    // Parsed only to check that it is an object. What is compared and stored is the text as it was
    // sent.
    json parsed = json::parse(document->value, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Refusal(400, "The json field is not a JSON object.", "json field is not a JSON object");
    const Account& account = config.accounts[*index];
    if (auto refusal = CheckUploader(record, account)) return *refusal;

    std::optional<UploadFile> image;
    std::optional<UploadFile> audio;
    std::string error;
    // Stops at the first part that fails, so `error` describes that one. Parts that are absent
    // leave their optional empty and are no failure.
    if (!ReadFilePart(record, "image", image, error) || !ReadFilePart(record, "audio", audio, error))
        return Refusal(400, "The files of the form are not acceptable.", error);
    // Both belong to one upload's folder, so they cannot carry the same name there.
    if (image && audio && image->name == audio->name)
        return Refusal(400, "The files of the form are not acceptable.", "image and audio share a file name");

    // The client cannot tell whether an upload whose answer it never got was stored, so it
    // sends it again: the same content from the same user is accepted once more without a
    // second copy. Looked up and stored under one lock, so two at once store one copy.
    std::optional<std::filesystem::path> earlier;
    std::optional<StoredUpload> stored;
    {
        std::lock_guard lock(mutex);
        earlier = inbox.FindIdentical(platform, account.userId, document->value, image, audio);
        if (!earlier) stored = inbox.Store(platform, account.userId, document->value, image, audio, error);
        // Only a new copy is added, so Uploads() lists a repeated upload once.
        if (stored) uploads.push_back(*stored);
    }
    // A repeat gets the same answer as a first upload, with "true" as a string; only the log tells
    // them apart.
    if (earlier)
        return JsonReply(json{{"success", "true"}},
                         "repeated upload of " + account.email + ", already stored in " + earlier->string());
    if (!stored) return Refusal(500, "The upload could not be stored.", error);
    return JsonReply(json{{"success", "true"}}, "upload of " + account.email + " stored in " + stored->folder.string());
}

// The userId field must name the user that the token was issued to.
std::optional<Reply> EvalServer::Impl::CheckUploader(const ReceivedRequest& record, const Account& account) const {
    const FormField* userId = record.Field("userId");
    if (!userId) return Refusal(400, "The form needs a userId field.", "missing userId field");
    auto id = ParseUserId(userId->value);
    if (!id) return Refusal(400, "The userId field is not a number.", "userId is not a number");
    // Compared as long long, so a userId of 4294967297 is refused and does not wrap to 1. A
    // readable but different id gives 403, while a missing or unreadable one gives 400.
    if (*id != account.userId)
        return Refusal(403, "The upload belongs to another user.",
                       "userId " + std::to_string(*id) + " is not the user of " + account.email);
    return std::nullopt;
}

EvalServer::EvalServer(EvalServerConfig config) : _impl(std::make_unique<Impl>(std::move(config))) {}

// The handlers use the Impl from their own threads, so those must be joined before it is
// destroyed.
EvalServer::~EvalServer() { Stop(); }

bool EvalServer::Start() {
    Impl& s = *_impl;
    bool startedBefore;
    {
        std::lock_guard lock(s.mutex);
        // Marks the attempt, not its success: after a failed Start another call is refused as
        // well.
        startedBefore = std::exchange(s.started, true);
    }
    if (startedBefore) {
        s.Log(LogLevel::Warning, "a server is started only once");
        return false;
    }
    std::string error;
    if (!s.inbox.Prepare(error)) {
        s.Log(LogLevel::Error, error);
        return false;
    }
    bool allBound = true;
    // Bind stands left of the && so that it runs for the second listener even when the first
    // failed, and both failures reach the log.
    for (Listener* listener : s.Listeners()) allBound = s.Bind(*listener) && allBound;
    for (Listener* listener : s.Listeners())
        if (listener->port > 0) s.Launch(*listener);
    {
        // Set even when a port could not be bound, because Stop() does nothing unless `running` is
        // true and the listener that did start must be ended.
        std::lock_guard lock(s.mutex);
        s.running = true;
    }
    if (!allBound) {
        Stop();
        return false;
    }
    s.Log(LogLevel::Info, "morvel on " + MorvelUrl() + ", palundra on " + PalundraUrl() + ", inbox " +
                              s.inbox.Root().string());
    return true;
}

// Must not be called from a handler or from a log callback running on a serving thread: the join
// below waits for the handlers to finish, so it would wait for itself.
void EvalServer::Stop() {
    Impl& s = *_impl;
    {
        std::lock_guard lock(s.mutex);
        // Covers a server that never ran and a second call. A call that overlaps another returns
        // at once, without waiting for the threads to end.
        if (!s.running) return;
        s.running = false;
        // Changed under the mutex, so a handler cannot test the flag, miss the change and then
        // sleep through the notification.
        s.stopping = true;
    }
    s.changed.notify_all();
    // Both servers are told to stop before either is joined, so their last requests finish side by
    // side. A listener whose bind failed has no thread and is skipped.
    for (Listener* listener : s.Listeners())
        if (listener->thread.joinable()) listener->server.StopServing();
    for (Listener* listener : s.Listeners())
        if (listener->thread.joinable()) listener->thread.join();
    s.Log(LogLevel::Info, "stopped");
}

bool EvalServer::IsRunning() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->running;
}

// Before Start has bound the port this gives port 0. The number is kept after Stop.
std::string EvalServer::MorvelUrl() const {
    return "http://" + std::string(k_LoopbackHost) + ":" + std::to_string(_impl->morvel.port);
}

std::string EvalServer::PalundraUrl() const {
    return "http://" + std::string(k_LoopbackHost) + ":" + std::to_string(_impl->palundra.port);
}

std::string EvalServer::ResearcherUrl() const { return MorvelUrl() + std::string(k_ResearcherPath); }

// May be called while requests are served; it affects those that have not yet drawn their fault.
void EvalServer::InjectFault(const FaultRule& rule) {
    std::lock_guard lock(_impl->mutex);
    _impl->faults.Arm(rule);
}

void EvalServer::ClearFaults() {
    std::lock_guard lock(_impl->mutex);
    _impl->faults.Clear();
}

// Gives a copy made under the lock, so the caller can go through it while new requests arrive.
std::vector<ReceivedRequest> EvalServer::Requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

// Leaves the fault counts and the list of uploads as they are.
void EvalServer::ClearRequests() {
    std::lock_guard lock(_impl->mutex);
    _impl->requests.clear();
}

// Counts from the last ClearRequests and returns at once when enough are already there. False
// means the time ran out; a stop of the server does not end the wait early.
bool EvalServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_impl->mutex);
    return _impl->changed.wait_for(lock, timeout, [&] { return _impl->requests.size() >= count; });
}

// Lists what this server object has stored, not what the inbox held before it started.
std::vector<StoredUpload> EvalServer::Uploads() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->uploads;
}

const std::filesystem::path& EvalServer::InboxDir() const { return _impl->inbox.Root(); }

}  // namespace evalserver
