/*
 * Runs HTTP exchanges over libcurl without blocking: one multi handle carries them and each poll
 * moves them on. Send passes a request to Start, which sets up an easy handle and lists the
 * request in _active. Poll then performs, hands ended transfers to Complete and gives up idle ones
 * in FailStalled. Both take the transfer down with Release before Finish stores the result, sets
 * the shared done flag and logs a failure. While a transfer runs, libcurl holds plain pointers
 * into the request, so its address and body must stay put until Release.
 */
#include "engine/io/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl moves about 64 KB per perform by default; larger buffers and a few performs
// per frame let an upload of some megabytes finish in a few frames.
constexpr long k_UploadBufferSize = 2 * 1024 * 1024;
constexpr long k_ReceiveBufferSize = 512 * 1024;
constexpr int k_PerformsPerFrame = 8;

// Compares without regard to ASCII case, so "content-type" matches "Content-Type". The sizes are
// compared first because std::equal reads as many characters of `b` as `a` has. The casts matter
// too: std::tolower is undefined for negative char values.
bool SameHeaderName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsUnreservedInForm(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*'; }

// Escapes byte by byte, so a UTF-8 character becomes several escapes: "a b&é" gives
// "a+b%26%C3%A9". The loop variable is unsigned, which keeps both hex digit indexes between 0 and
// 15 for bytes above 0x7F.
void AppendFormEscaped(std::string& out, const std::string& text) {
    static constexpr char k_Hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (IsUnreservedInForm(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += k_Hex[c >> 4];
            out += k_Hex[c & 0x0F];
        }
    }
}

std::string TrimLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Failures of handling the data itself, as opposed to reaching or talking to the server.
bool IsDataProcessingFailure(CURLcode code) {
    return code == CURLE_WRITE_ERROR || code == CURLE_READ_ERROR || code == CURLE_BAD_CONTENT_ENCODING ||
           code == CURLE_OUT_OF_MEMORY || code == CURLE_FILESIZE_EXCEEDED;
}

}  // namespace

const char* RequestResultName(RequestResult result) {
    switch (result) {
        case RequestResult::InProgress: return "InProgress";
        case RequestResult::Success: return "Success";
        case RequestResult::ConnectionError: return "ConnectionError";
        case RequestResult::ProtocolError: return "ProtocolError";
        case RequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

void HttpForm::AddField(std::string name, std::string value) {
    _fields.push_back({std::move(name), std::move(value), false, {}, {}});
}

// Copies the bytes into a string, where zero bytes survive because AttachMultipart passes the
// length along with the data.
void HttpForm::AddFile(std::string name, const std::vector<std::uint8_t>& bytes, std::string fileName,
                       std::string contentType) {
    _fields.push_back({std::move(name), std::string(bytes.begin(), bytes.end()), true, std::move(fileName),
                       std::move(contentType)});
}

bool HttpForm::HasFiles() const {
    return std::any_of(_fields.begin(), _fields.end(), [](const Field& f) { return f.isFile; });
}

// Fields q = "a b" and n = "1" give "q=a+b&n=1". File parts are not told apart here; Start takes
// this path only when HasFiles is false.
std::string HttpForm::UrlEncoded() const {
    std::string out;
    for (const Field& field : _fields) {
        if (!out.empty()) out += '&';
        AppendFormEscaped(out, field.name);
        out += '=';
        AppendFormEscaped(out, field.value);
    }
    return out;
}

// The libcurl side of a request under way.
struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    // Kept with the transfer because libcurl reads the posted data in place and does not copy it.
    std::string urlEncodedForm;
    // Stays empty when libcurl has no detailed message; Complete then falls back to the general
    // text for the error code.
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    // Byte total at the last poll that saw movement. FailStalled updates it together with
    // lastProgress, whose first value is the creation of the transfer, so connecting counts
    // towards the stall time.
    curl_off_t bytesSeen = 0;
    Clock::time_point lastProgress = Clock::now();
    double stallTimeout = 0;

    // The easy handle goes first, since it still refers to the form and the header list. This also
    // cleans up after a Start that returns early, when some of the three are still null.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }
};

HttpRequest::HttpRequest(std::string method, std::string url) : _method(std::move(method)), _url(std::move(url)) {}

// Without the release, the multi handle and _active would keep pointers to a destroyed request.
// Finish is not called, so a cancelled request logs nothing.
HttpRequest::~HttpRequest() {
    if (_transfer) HttpClient::Get().Release(*this);
}

// Unlike the body and the form, headers may still be changed after sending, but without effect on
// the transfer: Start has copied them into libcurl's own list.
void HttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    for (auto& header : _headers)
        if (SameHeaderName(header.first, name)) {
            header.second = value;
            return;
        }
    _headers.emplace_back(name, value);
}

bool HttpRequest::RefusedAfterSend(const char* what) const {
    // The transfer reads the body and the form in place while it runs.
    if (!_sent) return false;
    Log::Warning("HTTP " + _method + " " + _url + ": the " + what + " of a sent request cannot change");
    return true;
}

// Body and form exclude each other and the last one set wins; SetForm clears the body in the same
// way.
void HttpRequest::SetBody(std::string body) {
    if (RefusedAfterSend("body")) return;
    _body = std::move(body);
    _form.reset();
}

void HttpRequest::SetForm(HttpForm form) {
    if (RefusedAfterSend("form")) return;
    _form = std::make_unique<HttpForm>(std::move(form));
    _body.clear();
}

// Start can finish the request at once, for example over a bad header, and the returned condition
// then holds from the beginning. _sent is never reset, so a failed request cannot be sent again
// through the same object.
WaitUntil HttpRequest::Send() {
    if (!_sent) {
        _sent = true;
        HttpClient::Get().Start(*this);
    }
    // The condition shares ownership of the flag instead of pointing to the request, so testing it
    // does not depend on the request's lifetime.
    return WaitUntil{[done = _done] { return *done; }};
}

// Does nothing before sending or after the end, because _transfer is set only while the transfer
// is on the multi handle. A result already stored is therefore not overwritten.
void HttpRequest::Abort() {
    if (!_transfer) return;
    HttpClient::Get().Release(*this);
    Finish(RequestResult::ConnectionError, "Request aborted");
}

void HttpRequest::RejectResponse(std::string error) {
    if (!*_done || _result != RequestResult::Success) return;
    Finish(RequestResult::DataProcessingError, std::move(error));
}

// Result and error are stored before the done flag, so whoever sees the flag set finds both in
// place. The transfer is not touched here: callers have released it or, in Start, never handed it
// over.
void HttpRequest::Finish(RequestResult result, std::string error) {
    _result = result;
    _error = std::move(error);
    *_done = true;
    if (result == RequestResult::Success) return;
    std::string line = "HTTP " + _method + " " + _url + " failed (" + RequestResultName(result) + "): " + _error;
    if (result == RequestResult::ProtocolError)
        Log::Info(line);
    else
        Log::Warning(line);
}

namespace {

size_t WriteResponse(char* data, size_t size, size_t count, void* userData) {
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line. A later status line replaces an earlier one, so after
// an interim 1xx answer the final status remains. Returning less than the full size would make
// libcurl end the transfer with a write error.
size_t ReadHeaderLine(char* data, size_t size, size_t count, void* userData) {
    std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") *static_cast<std::string*>(userData) = TrimLineEnd(std::string(line));
    return size * count;
}

// Attaches the form as multipart/form-data; false when libcurl refuses a part.
bool AttachMultipart(CURL* easy, curl_mime*& mime, const HttpForm& form) {
    // Stored through the reference before any part can fail, so the transfer's destructor frees a
    // half-built form as well.
    mime = curl_mime_init(easy);
    if (!mime) return false;
    for (const auto& field : form.Fields()) {
        curl_mimepart* part = curl_mime_addpart(mime);
        if (!part || curl_mime_name(part, field.name.c_str()) != CURLE_OK ||
            curl_mime_data(part, field.value.data(), field.value.size()) != CURLE_OK)
            return false;
        if (field.isFile) {
            if (curl_mime_filename(part, field.fileName.c_str()) != CURLE_OK) return false;
            if (!field.contentType.empty() && curl_mime_type(part, field.contentType.c_str()) != CURLE_OK)
                return false;
        }
    }
    return curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime) == CURLE_OK;
}

// libcurl keeps only the pointer, so `data` must outlive the transfer. The explicit size lets the
// body hold zero bytes, and setting these fields also turns the request into a POST.
void AttachRawBody(CURL* easy, const char* data, std::size_t size) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
}

// A header that could end its line early would let the value inject further headers.
bool IsSafeHeader(const std::string& name, const std::string& value) {
    // A zero byte counts as well, because the finished header line is passed to libcurl as a C
    // string and would end there.
    auto breaksLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    return !name.empty() && name.find(':') == std::string::npos && std::none_of(name.begin(), name.end(), breaksLine) &&
           std::none_of(value.begin(), value.end(), breaksLine);
}

bool HasHeader(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return SameHeaderName(h.first, name); });
}

}  // namespace

HttpClient& HttpClient::Get() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = curl_multi_init();
    if (!_multi) Log::Error("The HTTP client could not be created; every request will fail");
}

// Requests still under way are released without a result. The loop runs over a copy because
// Release erases from _active, and the multi handle is cleaned up only after its easy handles are
// gone.
HttpClient::~HttpClient() {
    for (HttpRequest* request : std::vector<HttpRequest*>(_active)) Release(*request);
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
    curl_global_cleanup();
}

// Called on each Start. Without an engine it registers nothing, and the next Start tries again.
void HttpClient::EnsurePolledByEngine() {
    if (_polledByEngine || !Engine::Exists()) return;
    // The registration lives in the engine's list of systems; when that engine goes, the
    // next request registers with the engine of the time.
    struct Registration {
        HttpClient* client;
        ~Registration() { client->_polledByEngine = false; }
    };
    auto registration = std::make_shared<Registration>(Registration{this});
    Engine::Instance().AddSystem(FrameStage::Network, [this, registration] { Poll(); });
    // Must come after make_shared: the temporary Registration copied there is destroyed at once,
    // and its destructor sets the flag to false.
    _polledByEngine = true;
}

// Every early return leaves the request finished but outside _active, and the local transfer frees
// what was built so far.
void HttpClient::Start(HttpRequest& request) {
    EnsurePolledByEngine();
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    transfer->easy = curl_easy_init();
    if (!_multi || !transfer->easy) {
        request.Finish(RequestResult::ConnectionError, "The HTTP client is not available");
        return;
    }
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, request._url.c_str());
    // Lets Poll get from an ended easy handle back to its request.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Headers (a bearer token) must never travel to another host: no redirect is followed.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, k_UploadBufferSize);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_ReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteResponse);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request._response);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request._statusLine);

    bool bodyReady = true;
    if (request._form && request._form->HasFiles()) {
        bodyReady = AttachMultipart(easy, transfer->mime, *request._form);
    } else if (request._form) {
        transfer->urlEncodedForm = request._form->UrlEncoded();
        if (!HasHeader(request._headers, "Content-Type"))
            request.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        AttachRawBody(easy, transfer->urlEncodedForm.data(), transfer->urlEncodedForm.size());
    } else if (!request._body.empty() || request._method == "POST" || request._method == "PUT") {
        // POST and PUT attach even an empty body, so that libcurl sends a length of zero instead
        // of looking for data elsewhere.
        AttachRawBody(easy, request._body.data(), request._body.size());
    }
    if (!bodyReady) {
        request.Finish(RequestResult::DataProcessingError, "The form could not be prepared");
        return;
    }
    // Attaching a body has already selected POST, so POST needs nothing more here. For other
    // methods, such as PUT or a GET with a body, only the verb is replaced.
    if (request._method == "GET" && !request._form && request._body.empty())
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (request._method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request._method.c_str());

    for (const auto& [name, value] : request._headers) {
        if (!IsSafeHeader(name, value)) {
            request.Finish(RequestResult::DataProcessingError,
                           "The header \"" + name + "\" holds a line break or is not a valid header");
            return;
        }
        // libcurl reads "X-Tag:" as an order to drop the header; "X-Tag;" sends it with an empty
        // value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    // Waiting for "100 Continue" before a large body costs a round trip for nothing.
    if (!HasHeader(request._headers, "Expect")) transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    transfer->stallTimeout = request._stallTimeout > 0 ? request._stallTimeout : k_DefaultStallTimeout;
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        request.Finish(RequestResult::ConnectionError, "The request could not be started");
        return;
    }
    // From here a set _transfer means that the handle is on the multi handle and the request is in
    // _active; Release undoes all three together. Moving the pointer leaves the error buffer at
    // the address libcurl was given.
    request._transfer = std::move(transfer);
    _active.push_back(&request);
}

void HttpClient::Release(HttpRequest& request) {
    if (!request._transfer) return;
    // The handle must leave the multi handle before the reset destroys it.
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), request._transfer->easy);
    request._transfer.reset();
    std::erase(_active, &request);
}

void HttpClient::Poll() {
    if (_active.empty()) return;
    auto* multi = static_cast<CURLM*>(_multi);
    int running = 0;
    for (int i = 0; i < k_PerformsPerFrame; ++i) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        // Ended transfers stay in _active until Complete, so with three active and two running,
        // one is over and is reported now rather than after more rounds.
        if (running < static_cast<int>(_active.size())) break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        if (request) Complete(*request, message->data.result);
    }
    FailStalled();
}

// Response code and error text are copied out first, because Release destroys the handle and the
// buffer they come from.
void HttpClient::Complete(HttpRequest& request, int curlCode) {
    auto code = static_cast<CURLcode>(curlCode);
    CURL* easy = request._transfer->easy;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request._responseCode);
    std::string curlError = request._transfer->errorBuffer[0] ? request._transfer->errorBuffer.data()
                                                               : curl_easy_strerror(code);
    Release(request);
    // CURLE_OK only says that the exchange ran to its end. A 404 arrives here too and becomes a
    // protocol error, with its body still in _response.
    if (code != CURLE_OK) {
        request.Finish(IsDataProcessingFailure(code) ? RequestResult::DataProcessingError
                                                     : RequestResult::ConnectionError,
                       curlError);
    } else if (request._responseCode < 200 || request._responseCode > 299) {
        // 3xx included: a redirect is not followed (CURLOPT_FOLLOWLOCATION stays off).
        std::string status = request._statusLine.empty() ? "HTTP " + std::to_string(request._responseCode)
                                                         : request._statusLine;
        request.Finish(RequestResult::ProtocolError, status);
    } else {
        request.Finish(RequestResult::Success, {});
    }
}

void HttpClient::FailStalled() {
    const auto now = Clock::now();
    // Walks a copy because Release removes entries from _active during the loop.
    for (HttpRequest* request : std::vector<HttpRequest*>(_active)) {
        auto& transfer = *request->_transfer;
        curl_off_t up = 0;
        curl_off_t down = 0;
        long headerBytes = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(transfer.easy, CURLINFO_HEADER_SIZE, &headerBytes);
        // Connecting or waiting for the server's answer changes none of these counts and so counts
        // as idle. With a limit of 60 s, 59.9 s idle goes on and 60.0 s ends the request.
        curl_off_t seen = up + down + headerBytes;
        if (seen != transfer.bytesSeen) {
            transfer.bytesSeen = seen;
            transfer.lastProgress = now;
            continue;
        }
        double idle = std::chrono::duration<double>(now - transfer.lastProgress).count();
        if (idle < transfer.stallTimeout) continue;
        char text[96];
        std::snprintf(text, sizeof text, "No data moved for %.1f s; the request was abandoned", idle);
        // `transfer` refers to freed memory after this call, so the idle time is put into the text
        // beforehand.
        Release(*request);
        request->Finish(RequestResult::ConnectionError, text);
    }
}

}  // namespace engine
