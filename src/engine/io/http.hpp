#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/routine.hpp"

namespace engine {

// How a request ended. InProgress until it has finished (or before it is sent). Only a
// 2xx status is a success; any other status, a redirect (3xx) included, is a protocol
// error: redirects are never followed, so headers such as a bearer token never travel
// to another host.
enum class RequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

const char* RequestResultName(RequestResult result);

// Fields of a posted form, in the order added. With at least one file part the form is
// sent as multipart/form-data, otherwise as application/x-www-form-urlencoded.
class HttpForm {
public:
    struct Field {
        std::string name;
        std::string value;  // text, or the bytes of a file part
        bool isFile = false;
        std::string fileName;
        std::string contentType;
    };

    void AddField(std::string name, std::string value);
    void AddFile(std::string name, const std::vector<std::uint8_t>& bytes, std::string fileName,
                 std::string contentType);

    const std::vector<Field>& Fields() const { return _fields; }
    bool HasFiles() const;
    // The url-encoded form of the fields: name=value pairs joined with '&', both escaped.
    std::string UrlEncoded() const;

private:
    std::vector<Field> _fields;
};

// One HTTP exchange: method, URL, headers and a raw body or a form; the response body
// is buffered. Sending hands the transfer to HttpClient, which advances it once per
// frame without blocking. Destroying a request that is still under way cancels it.
// A request is neither copied nor moved: the transfer refers to it.
class HttpRequest {
public:
    HttpRequest(std::string method, std::string url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& Method() const { return _method; }
    const std::string& Url() const { return _url; }

    // Replaces a header of the same name (case-insensitive), else appends it.
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetBody(std::string body);
    void SetForm(HttpForm form);
    // A transfer that moves no byte for this long ends as a connection error. Zero or
    // less takes HttpClient::k_DefaultStallTimeout.
    void SetStallTimeout(double seconds) { _stallTimeout = seconds; }

    // Starts the transfer; co_await the result in a routine to wait for completion. A
    // request is sent once; sending it again only waits for the first transfer.
    WaitUntil Send();
    // Ends a transfer under way as a connection error.
    void Abort();
    // The caller's verdict that a response which arrived means nothing (a token request
    // answered with an empty body): a request that finished as a success becomes a
    // data-processing error with `error`, logged as a warning. Any other request is left
    // as it is.
    void RejectResponse(std::string error);

    bool IsDone() const { return *_done; }
    RequestResult Result() const { return _result; }
    const std::string& Error() const { return _error; }
    long ResponseCode() const { return _responseCode; }
    const std::string& ResponseText() const { return _response; }

private:
    friend class HttpClient;
    struct Transfer;
    void Finish(RequestResult result, std::string error);
    bool RefusedAfterSend(const char* what) const;

    std::string _method;
    std::string _url;
    std::vector<std::pair<std::string, std::string>> _headers;
    std::string _body;
    std::unique_ptr<HttpForm> _form;
    double _stallTimeout = 0;

    bool _sent = false;
    std::shared_ptr<bool> _done = std::make_shared<bool>(false);
    RequestResult _result = RequestResult::InProgress;
    std::string _error;
    long _responseCode = 0;
    std::string _statusLine;
    std::string _response;
    std::unique_ptr<Transfer> _transfer;
};

// Runs every transfer on one libcurl multi handle. With an engine running, it polls
// itself once per frame at the network stage (it registers on the first send); without
// one, its owner calls Poll(). Polling never waits for the network.
class HttpClient {
public:
    static constexpr double k_DefaultStallTimeout = 60.0;

    static HttpClient& Get();

    // Advances every transfer as far as it can go now and finishes those that are over.
    void Poll();
    std::size_t ActiveCount() const { return _active.size(); }

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    friend class HttpRequest;
    HttpClient();
    void Start(HttpRequest& request);
    // Takes the transfer off the multi handle; the request keeps what it received.
    void Release(HttpRequest& request);
    void Complete(HttpRequest& request, int curlCode);
    void FailStalled();
    void EnsurePolledByEngine();

    void* _multi = nullptr;
    std::vector<HttpRequest*> _active;
    bool _polledByEngine = false;
};

}  // namespace engine
