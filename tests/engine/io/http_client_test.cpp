/*
 * Sends real requests through HttpRequest to httplib servers on the loopback address and checks
 * both ends of each exchange. A test builds a request, sends it and steps engine frames until it
 * is done, while the handlers run on server threads and store what arrived in a list shared under
 * a mutex. The test then compares the stored copy with what it sent, and the request's result,
 * code, error and body with what the server answered. The certificate test runs without the engine
 * fixture, so it polls HttpClient by hand.
 */
#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/io/http.hpp"
#include "support/headless_fixture.hpp"
#include "support/loopback.hpp"

namespace {

using engine::HttpRequest;
using engine::RequestResult;
using testing_support::LoopbackServer;

// One part of a multipart body. A plain form field leaves fileName empty, which is how the tests
// tell it from a file.
struct Part {
    std::string name, fileName, contentType, value;
};

// What one request looked like on the server's side.
struct Received {
    std::string method, path, contentType, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<Part> parts;

    // Compares names by exact spelling and returns the first match. An absent header gives an
    // empty text, so callers can't tell it from a header sent without a value.
    std::string Header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n == name) return v;
        return {};
    }
};

class HttpClientTest : public testing_support::HeadlessTest {
protected:
    // The routes are registered before Start, so no request can find the server half set up.
    HttpClientTest() {
        auto& routes = server.Routes();
        routes.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            // This GET has no body to read, so an empty record goes in and Record fills in the
            // rest from the request line and headers.
            Record(req, {});
            res.set_content("hi there", "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        routes.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"message\":\"down\"}", "application/json");
        });
        routes.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        routes.Get("/created", [](const httplib::Request&, httplib::Response& res) { res.status = 201; });
        // Holds the request open without sending a byte until the server stops. The counter goes
        // up before the wait, so a test can step until it reads 1 and know that the transfer is
        // really under way.
        routes.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            stalledRequests++;
            server.WaitUntilStopping();
            res.status = 200;
        });
        // The overload with a ContentReader leaves the body unread, so the handler has to pull it
        // through Read before it answers.
        routes.Post("/echo", [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
            Received record = Read(req, reader);
            Record(req, record);
            res.set_content("ok", "text/plain");
        });
        // EXPECT rather than ASSERT: the ASSERT macros return from the function on failure, which
        // a constructor doesn't allow.
        EXPECT_TRUE(server.Start());
    }

    // The handlers use the mutex, the list and the counter, and those members are destroyed before
    // server because they are declared after it. Stopping here ends the handlers while everything
    // they touch still exists.
    ~HttpClientTest() override { server.Stop(); }

    // Reads a streamed body, keeping multipart parts in the order they were sent.
    static Received Read(const httplib::Request& req, const httplib::ContentReader& reader) {
        Received record;
        if (req.is_multipart_form_data()) {
            // The first callback runs once at the start of a part, the second for each chunk of
            // its content. A large part comes in several chunks, so each is appended to the newest
            // part; back() is valid because the part was pushed first.
            reader(
                [&](const httplib::MultipartFormData& file) {
                    record.parts.push_back({file.name, file.filename, file.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    record.parts.back().value.append(data, size);
                    return true;
                });
        } else {
            reader([&](const char* data, std::size_t size) {
                record.body.append(data, size);
                return true;
            });
        }
        return record;
    }

    // Runs on a server thread. The record is a private copy while it is filled in, so the lock is
    // needed only for the push.
    void Record(const httplib::Request& req, Received record) {
        record.method = req.method;
        record.path = req.path;
        record.contentType = req.get_header_value("Content-Type");
        // A header that was sent twice gives two entries here, which lets a test count repeats.
        for (const auto& [name, value] : req.headers) record.headers.emplace_back(name, value);
        std::lock_guard lock(mutex);
        received.push_back(std::move(record));
    }

    // Returns a copy made under the lock. If nothing arrived, the expectation fails and an empty
    // record comes back, because front() on an empty vector is undefined.
    Received OnlyReceived() {
        std::lock_guard lock(mutex);
        EXPECT_EQ(received.size(), 1u);
        return received.empty() ? Received{} : received.front();
    }

    bool StepUntil(const std::function<bool()>& done) { return testing_support::StepUntil(GetEngine(), done); }

    // Sends and steps frames until the request is done.
    void Complete(HttpRequest& request) {
        request.Send();
        // A failed ASSERT leaves only this method, so the calling test goes on and its own checks
        // run against an unfinished request.
        ASSERT_TRUE(StepUntil([&] { return request.IsDone(); })) << request.Url();
    }

    LoopbackServer server;
    // Guards received, which server threads append to and the test thread reads.
    std::mutex mutex;
    std::vector<Received> received;
    // Atomic because the /stall handler raises it on a server thread while the test polls it
    // between frames.
    std::atomic<int> stalledRequests{0};
};

// What Fetch saw once it was resumed. done stays false if the routine is destroyed while it waits,
// and the other fields then keep their starting values.
struct Outcome {
    bool done = false;
    RequestResult result = RequestResult::InProgress;
    long code = 0;
    std::string body;
};

// The url is taken by value so that it lives in the coroutine's frame; a reference to the caller's
// temporary would dangle after the first suspension. out is a reference, so the caller must keep
// it alive for as long as the routine can resume.
engine::Routine Fetch(std::string url, Outcome& out) {
    HttpRequest request("GET", std::move(url));
    request.SetRequestHeader("X-Probe", "first");
    request.SetRequestHeader("x-probe", "second");  // replaces, whatever the case
    co_await request.Send();
    // Reached only after the request has finished. All fields are assigned together with done, so
    // a test that sees done can read the rest.
    out = {true, request.Result(), request.ResponseCode(), request.ResponseText()};
}

TEST_F(HttpClientTest, RoutineResumesWithTheBufferedResponse) {
    auto& host = CreateObject("Host").AddComponent<engine::Behaviour>();
    Outcome out;
    host.StartRoutine(Fetch(server.Url() + "/hello", out));
    // Starting the routine only sends the request; the answer is delivered by the frames stepped
    // below.
    EXPECT_FALSE(out.done);
    ASSERT_TRUE(StepUntil([&] { return out.done; }));

    EXPECT_EQ(out.result, RequestResult::Success);
    EXPECT_EQ(out.code, 200);
    EXPECT_EQ(out.body, "hi there");
    Received seen = OnlyReceived();
    EXPECT_EQ(seen.method, "GET");
    // The count looks for the first spelling exactly, so by itself it would miss a second header
    // sent as "x-probe". The value check after it closes that gap: "X-Probe" must carry "second",
    // so the later call replaced the value under the earlier name.
    int probes = static_cast<int>(std::count_if(seen.headers.begin(), seen.headers.end(),
                                                [](const auto& h) { return h.first == "X-Probe"; }));
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(seen.Header("X-Probe"), "second");
}

TEST_F(HttpClientTest, ResultCategoryFollowsTheOutcome) {
    struct Case {
        std::string url;
        RequestResult result;
        long code;
        // Empty means that Error() must be empty too; otherwise it is a fragment to look for.
        // "onnect" lacks its first letter so that it matches with either a capital or a small one.
        std::string errorPart;
    };
    LoopbackServer closed;  // started and stopped again: nothing listens on its port any more
    ASSERT_TRUE(closed.Start());
    std::string closedUrl = closed.Url();
    closed.Stop();
    const std::vector<Case> cases = {
        {server.Url() + "/created", RequestResult::Success, 201, ""},
        {server.Url() + "/empty", RequestResult::Success, 200, ""},
        {server.Url() + "/missing", RequestResult::ProtocolError, 404, "404"},
        {server.Url() + "/broken", RequestResult::ProtocolError, 500, "500"},
        {closedUrl + "/hello", RequestResult::ConnectionError, 0, "onnect"},
        {"", RequestResult::ConnectionError, 0, "URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request("GET", c.url);
        // InProgress is also the result before Send, so it doesn't prove that a request was sent.
        EXPECT_EQ(request.Result(), RequestResult::InProgress);
        Complete(request);
        EXPECT_EQ(request.Result(), c.result);
        EXPECT_EQ(request.ResponseCode(), c.code);
        if (c.errorPart.empty())
            EXPECT_EQ(request.Error(), "");
        else
            EXPECT_NE(request.Error().find(c.errorPart), std::string::npos) << request.Error();
    }
    // Failed requests must leave the client's active list as well, including the one with an empty
    // URL.
    EXPECT_EQ(engine::HttpClient::Get().ActiveCount(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusKeepsTheResponseBody) {
    HttpRequest request("GET", server.Url() + "/broken");
    Complete(request);
    EXPECT_EQ(request.Result(), RequestResult::ProtocolError);
    // A ProtocolError still carries the server's answer, so a caller can read the reason from the
    // body.
    EXPECT_EQ(request.ResponseText(), "{\"message\":\"down\"}");
}

TEST_F(HttpClientTest, RawBodyArrivesUnchanged) {
    // The zero byte is added as a char because a literal converted to std::string would end there.
    // With the two-byte letter, the control byte and 0xFF, which is never valid UTF-8, the body
    // shows that nothing is cut, escaped or converted.
    const std::string body = std::string("{\"email\":\"ni\xC3\xB1o@x\"}") + '\0' + "\x01\xFF";
    HttpRequest request("POST", server.Url() + "/echo");
    request.SetBody(body);
    request.SetRequestHeader("Content-Type", "application/json");
    Complete(request);

    EXPECT_EQ(request.Result(), RequestResult::Success);
    Received seen = OnlyReceived();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.contentType, "application/json");
    EXPECT_EQ(seen.body, body);
    // An "Expect: 100-continue" header would make the client wait for an interim answer before it
    // sends the body.
    EXPECT_EQ(seen.Header("Expect"), "");
}

TEST_F(HttpClientTest, FormWithoutFilesIsUrlEncodedInOrder) {
    engine::HttpForm form;
    form.AddField("json", "{\"a\":\"b c&d=e+\xC3\xB1\"}");
    form.AddField("userId", "7");
    HttpRequest request("POST", server.Url() + "/echo");
    request.SetForm(std::move(form));
    Complete(request);

    Received seen = OnlyReceived();
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    // A space becomes "+", and the characters with a meaning in the format are escaped: "b c&d=e+"
    // turns into "b+c%26d%3De%2B". The only bare "&" is therefore the one between the two fields.
    // The letter outside ASCII is escaped byte by byte, as %C3%B1.
    EXPECT_EQ(seen.body, "json=%7B%22a%22%3A%22b+c%26d%3De%2B%C3%B1%22%7D&userId=7");
}

TEST_F(HttpClientTest, FormWithFilesIsMultipartWithPartsInOrder) {
    // Both files contain a zero byte, so a part handled as a C string would arrive too short.
    const std::vector<std::uint8_t> image = {0xFF, 0xD8, 0x00, 0x10, 0xFF, 0xD9};
    const std::vector<std::uint8_t> audio = {'O', 'g', 'g', 'S', 0x00, 0x02};
    engine::HttpForm form;
    form.AddField("json", "{\"name\":\"Jos\xC3\xA9\"}");
    form.AddField("userId", "42");
    form.AddFile("image", image, "Screenshot_1.jpeg", "image/jpeg");
    form.AddFile("audio", audio, "Audio_1.ogg", "audio/ogg");
    HttpRequest request("POST", server.Url() + "/echo");
    request.SetForm(std::move(form));
    Complete(request);

    EXPECT_EQ(request.Result(), RequestResult::Success);
    Received seen = OnlyReceived();
    // rfind with position 0 only tests the start of the text. The boundary itself is not compared.
    EXPECT_EQ(seen.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << seen.contentType;
    ASSERT_EQ(seen.parts.size(), 4u);
    EXPECT_EQ(seen.parts[0].name, "json");
    EXPECT_EQ(seen.parts[0].value, "{\"name\":\"Jos\xC3\xA9\"}");
    EXPECT_EQ(seen.parts[0].fileName, "");
    EXPECT_EQ(seen.parts[1].name, "userId");
    EXPECT_EQ(seen.parts[1].value, "42");
    EXPECT_EQ(seen.parts[2].name, "image");
    EXPECT_EQ(seen.parts[2].fileName, "Screenshot_1.jpeg");
    EXPECT_EQ(seen.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(seen.parts[2].value, std::string(image.begin(), image.end()));
    EXPECT_EQ(seen.parts[3].name, "audio");
    EXPECT_EQ(seen.parts[3].fileName, "Audio_1.ogg");
    EXPECT_EQ(seen.parts[3].contentType, "audio/ogg");
    EXPECT_EQ(seen.parts[3].value, std::string(audio.begin(), audio.end()));
}

TEST_F(HttpClientTest, UploadOfSomeMegabytesArrivesWhole) {
    std::vector<std::uint8_t> bytes(4 * 1024 * 1024);
    // i * 31 repeats every 256 bytes, so alone it would look the same in every block. Adding i >>
    // 12 makes neighbouring 4096-byte blocks differ: byte 0 is 0 and byte 4096 is 1, so a lost or
    // repeated block shows.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    engine::HttpForm form;
    form.AddField("json", "{}");
    form.AddFile("audio", bytes, "Audio_big.ogg", "audio/ogg");
    HttpRequest request("POST", server.Url() + "/echo");
    request.SetForm(std::move(form));
    Complete(request);

    EXPECT_EQ(request.Result(), RequestResult::Success);
    Received seen = OnlyReceived();
    ASSERT_EQ(seen.parts.size(), 2u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both multi-megabyte values on
    // failure.
    EXPECT_TRUE(seen.parts[1].value == std::string(bytes.begin(), bytes.end()));
}

TEST_F(HttpClientTest, HeaderThatWouldBreakItsLineIsRefusedBeforeSending) {
    // A line break in a value would start a new header line, a colon in a name would end the name
    // early, and an empty name gives no valid header at all.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "Bearer abc\r\nX-Injected: 1"},
        {"Authorization", "Bearer abc\n"},
        {"Bad:Name", "x"},
        {"", "x"},
    };
    for (const auto& [name, value] : headers) {
        SCOPED_TRACE(name + "=" + value);
        HttpRequest request("GET", server.Url() + "/hello");
        request.SetRequestHeader(name, value);
        Complete(request);
        EXPECT_EQ(request.Result(), RequestResult::DataProcessingError);
        EXPECT_EQ(request.Error().find("abc"), std::string::npos);  // the value never reaches the log
    }
    std::lock_guard lock(mutex);
    // The /hello handler records each request it gets, so an empty list means that none of these
    // reached it.
    EXPECT_TRUE(received.empty());
}

TEST_F(HttpClientTest, OnlyA2xxStatusIsSuccessARedirectIsAProtocolErrorAndIsNotFollowed) {
    // The redirect points at another host that would collect the bearer token.
    LoopbackServer elsewhere;
    std::atomic<int> reachedElsewhere{0};
    elsewhere.Routes().Get("/collect", [&](const httplib::Request&, httplib::Response& res) {
        reachedElsewhere++;
        res.set_content("collected", "text/plain");
    });
    ASSERT_TRUE(elsewhere.Start());
    const std::string target = elsewhere.Url() + "/collect";
    LoopbackServer answering;
    auto& routes = answering.Routes();
    for (int status : {301, 302, 303, 307, 308}) {
        // status and target are captured by value because the handler runs long after this loop
        // iteration has ended.
        routes.Get("/moved/" + std::to_string(status), [status, target](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", target);
            res.set_content("moved", "text/plain");
        });
    }
    // A 304 carries no Location, so it shows that the rule is "outside 2xx" and not "is a
    // redirect".
    routes.Get("/not-modified", [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
    routes.Get("/no-content", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    ASSERT_TRUE(answering.Start());

    const std::vector<std::pair<std::string, long>> cases = {
        {"/moved/301", 301}, {"/moved/302", 302}, {"/moved/303", 303}, {"/moved/307", 307},
        {"/moved/308", 308}, {"/not-modified", 304}, {"/no-content", 204}};
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        HttpRequest request("GET", answering.Url() + path);
        request.SetRequestHeader("Authorization", "Bearer secret-token");
        Complete(request);
        EXPECT_EQ(request.ResponseCode(), status);
        if (status == 204) {
            EXPECT_EQ(request.Result(), RequestResult::Success);
            continue;
        }
        EXPECT_EQ(request.Result(), RequestResult::ProtocolError);
        EXPECT_NE(request.Error().find(std::to_string(status)), std::string::npos) << request.Error();
    }
    EXPECT_EQ(reachedElsewhere.load(), 0);
    // Both servers stop while reachedElsewhere still exists, since a handler holds a reference to
    // it and it is destroyed before either server.
    answering.Stop();
    elsewhere.Stop();
}

TEST_F(HttpClientTest, ARejectedResponseBecomesADataProcessingError) {
    HttpRequest request("GET", server.Url() + "/empty");
    request.RejectResponse("too early");  // not finished yet: nothing changes
    Complete(request);
    ASSERT_EQ(request.Result(), RequestResult::Success);
    // Rejecting works on a request that has finished with Success: it changes the result, replaces
    // the error and logs a warning.
    request.RejectResponse("the body is empty");
    EXPECT_EQ(request.Result(), RequestResult::DataProcessingError);
    EXPECT_EQ(request.Error(), "the body is empty");
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "/empty failed (DataProcessingError): the body is empty"));

    HttpRequest missing("GET", server.Url() + "/missing");
    Complete(missing);
    // A request that has already failed keeps its first cause, so callers may reject without
    // checking the result.
    missing.RejectResponse("ignored");
    EXPECT_EQ(missing.Result(), RequestResult::ProtocolError);
}

TEST_F(HttpClientTest, StalledServerEndsAsConnectionErrorAfterTheStallTimeout) {
    HttpRequest request("GET", server.Url() + "/stall");
    request.SetStallTimeout(0.3);
    Complete(request);
    // One call means that the request got through to the handler, so the failure comes from the
    // silence afterwards and not from connecting.
    EXPECT_EQ(stalledRequests.load(), 1);
    EXPECT_EQ(request.Result(), RequestResult::ConnectionError);
    EXPECT_NE(request.Error().find("No data moved"), std::string::npos) << request.Error();
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "/stall failed (ConnectionError)"));
}

TEST_F(HttpClientTest, AbortEndsATransferAsConnectionError) {
    HttpRequest request("GET", server.Url() + "/stall");
    request.Send();
    // Waits until the handler holds the request, so that Abort hits a running transfer and not one
    // still connecting.
    ASSERT_TRUE(StepUntil([&] { return stalledRequests.load() == 1; }));
    request.Abort();
    // No frame is stepped in between: Abort itself finishes the request.
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), RequestResult::ConnectionError);
    EXPECT_EQ(engine::HttpClient::Get().ActiveCount(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheOwnerCancelsItsPendingRequest) {
    auto& object = CreateObject("Host");
    auto& host = object.AddComponent<engine::Behaviour>();
    Outcome out;
    host.StartRoutine(Fetch(server.Url() + "/stall", out));
    ASSERT_TRUE(StepUntil([&] { return stalledRequests.load() == 1; }));
    EXPECT_EQ(engine::HttpClient::Get().ActiveCount(), 1u);

    engine::Destroy(object);
    // The request lives in the suspended routine's frame, so it is cancelled when the routine
    // goes. The count is checked after one frame, not straight after Destroy.
    StepFrames(1);
    EXPECT_EQ(engine::HttpClient::Get().ActiveCount(), 0u);
    server.Stop();  // the stalled handler returns; nobody is left to hear it
    // A few more frames give a late answer the chance to resume the routine, which would write to
    // out.
    StepFrames(5);
    EXPECT_FALSE(out.done);
}

TEST(HttpsTest, UntrustedCertificateIsRefused) {
    LoopbackServer tls(HTTP_TEST_DATA_DIR "/self_signed_cert.pem", HTTP_TEST_DATA_DIR "/self_signed_key.pem");
    std::atomic<bool> reached{false};
    tls.Routes().Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
        reached = true;
        res.set_content("secret", "text/plain");
    });
    ASSERT_TRUE(tls.Start());
    HttpRequest request("GET", tls.Url() + "/hello");
    request.Send();
    // Gives up after 10000 rounds of at least a millisecond each, so a request that never ends
    // fails the checks below and doesn't hang the run.
    for (int i = 0; i < 10000 && !request.IsDone(); ++i) {
        engine::HttpClient::Get().Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(request.Result(), RequestResult::ConnectionError);
    std::string error = request.Error();
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(error.find("certificate"), std::string::npos) << request.Error();
    // The certificate is checked during the TLS handshake, before any HTTP data is sent, so the
    // handler must not have run.
    EXPECT_FALSE(reached.load());
    EXPECT_EQ(request.ResponseText(), "");
}

}  // namespace
