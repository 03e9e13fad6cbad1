/*
 * Runs sign-in and evaluation upload as coroutines that suspend while a request is under way.
 * Sign-in sends up to three requests in turn: a check that chooses the server, one for the token,
 * and one for the user that carries this token. Upload posts the evaluation and its media as a
 * form to the server of the given platform. Results go to callbacks that take over the finished
 * request, failed or not, and judge it by its result. The addresses, endpoints and stall timeout
 * come from described fields.
 */
#include "net/web_request_manager.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

namespace {

const char* MethodName(RequestType type) {
    switch (type) {
        case RequestType::GET: return "GET";
        case RequestType::POST: return "POST";
        case RequestType::PUT: return "PUT";
    }
    // Reached only for a value outside the enumeration. The switch has no default case, so a
    // compiler can warn when a new request type is not handled.
    return "GET";
}

// A response record read from a body; empty, with the reason, when the body is not a
// JSON object or a member does not fit.
template <class Record>
std::optional<Record> ReadResponse(std::string_view text, std::string& error) {
    // Reading fills a local record, so members read before a failure are dropped with it and the
    // caller never sees a half-filled one.
    Record record;
    if (!engine::ReadJson(text, record, error)) return std::nullopt;
    return record;
}

const char* k_JsonContentType = "application/json";

}  // namespace

std::optional<ServerResponse> ServerResponse::FromJson(std::string_view text, std::string& error) {
    return ReadResponse<ServerResponse>(text, error);
}

std::optional<SyncServerResponse> SyncServerResponse::FromJson(std::string_view text, std::string& error) {
    return ReadResponse<SyncServerResponse>(text, error);
}

// Takes over the request, so whoever holds this record owns the finished response.
RequestedInformation::RequestedInformation(std::unique_ptr<engine::HttpRequest> request, std::string email,
                                           std::string token, std::string platform)
    : request(std::move(request)), email(std::move(email)), token(std::move(token)), platform(std::move(platform)) {}

// The strings are the names under which the fields are described; renaming a C++ member does not
// change them, and scene data that uses a name depends on its spelling.
void WebRequestManager::Describe(engine::TypeBuilder<WebRequestManager>& type) {
    type.Field("_qevTestID", &WebRequestManager::_qevTestID)
        .Field("_researcherAUTH_url", &WebRequestManager::_researcherAUTH_url)
        .Field("_morvelUrl", &WebRequestManager::_morvelUrl)
        .Field("_palundraUrl", &WebRequestManager::_palundraUrl)
        .Field("_requestToken_Endpoint", &WebRequestManager::_requestToken_Endpoint)
        .Field("_getUser_Endpoint", &WebRequestManager::_getUser_Endpoint)
        .Field("_syncData_Endpoint", &WebRequestManager::_syncData_Endpoint)
        .Field("_stallTimeoutSeconds", &WebRequestManager::_stallTimeoutSeconds);
}

// The texts are taken by value because the coroutine outlives the call: a reference to a caller's
// temporary would dangle once it resumes after the check.
engine::Routine WebRequestManager::StartLoginWebRequest(std::string email, std::string password,
                                                        std::string deviceName, LoginCallback callback) {
    // The address is passed on without being moved, as the token request needs it again.
    auto researcherCheck = CreateRequest(_researcherAUTH_url, RequestType::POST, CreateResearcherRequestData(email));
    researcherCheck->SetRequestHeader("Content-Type", k_JsonContentType);
    co_await researcherCheck->Send();

    // Any failure of the check, a refusal or no connection, means the palundra platform.
    const std::string& baseUrl =
        researcherCheck->Result() == engine::RequestResult::Success ? _morvelUrl : _palundraUrl;
    // The second routine is started, not awaited, so this one ends here and the callback is called
    // from the other. The joined addresses are new strings, so nothing there refers to this frame.
    StartRoutine(RequestTokenAndUser(std::move(email), std::move(password), std::move(deviceName),
                                     baseUrl + _requestToken_Endpoint, baseUrl + _getUser_Endpoint,
                                     std::move(callback)));
}

// Every way through this routine ends in one callback call: token request failed, token blank, or
// user request finished.
engine::Routine WebRequestManager::RequestTokenAndUser(std::string email, std::string password,
                                                       std::string deviceName, std::string requestTokenUrl,
                                                       std::string getUserUrl, LoginCallback callback) {
    auto tokenRequest = CreateRequest(requestTokenUrl, RequestType::POST,
                                      CreateRequestTokenData(email, password, deviceName));
    tokenRequest->SetRequestHeader("Content-Type", k_JsonContentType);
    co_await tokenRequest->Send();

    // The platform is recognised by comparing the whole user address, so it must be joined here
    // exactly as StartLoginWebRequest joins it. It is worked out before the first callback because
    // failures report it too.
    std::string platform(getUserUrl == _morvelUrl + _getUser_Endpoint ? k_MorvelPlatform : k_PalundraPlatform);
    if (tokenRequest->Result() != engine::RequestResult::Success) {
        // The record carries the failed request itself, so the receiver can read the reason from
        // it; "fail" merely fills the token's place.
        callback(RequestedInformation(std::move(tokenRequest), std::move(email), "fail", std::move(platform)));
        co_return;
    }
    // The whole body is the token. It is a secret: only its length reaches the log.
    std::string token = tokenRequest->ResponseText();
    // npos covers both an empty body and one of white space only, such as a single line break.
    if (token.find_first_not_of(" \t\r\n") == std::string::npos) {
        // No token at all: "Bearer " alone would only earn a refusal blamed on the user request.
        tokenRequest->RejectResponse("The token request succeeded without a token (its body is empty)");
        callback(RequestedInformation(std::move(tokenRequest), std::move(email), "fail", std::move(platform)));
        co_return;
    }
    engine::Log::Info("Token received from " + platform + " (" + std::to_string(token.size()) + " characters)");

    auto userRequest = CreateRequest(getUserUrl, RequestType::GET);
    userRequest->SetRequestHeader("Authorization", "Bearer " + token);
    co_await userRequest->Send();
    // The result of the user request is not tested here: the callback gets the request with the
    // real token even when it failed.
    callback(RequestedInformation(std::move(userRequest), std::move(email), std::move(token), std::move(platform)));
}

// All arguments are owned by the coroutine, so the row and the callbacks stay valid while the
// upload is suspended.
engine::Routine WebRequestManager::UploadEvaluation(std::string jsonData, std::string token,
                                                    std::optional<std::vector<std::uint8_t>> imageBytes,
                                                    std::string imageName,
                                                    std::optional<std::vector<std::uint8_t>> audioBytes,
                                                    std::string audioName, std::string platform,
                                                    EvaluationsData eData, UploadCallback callback,
                                                    UiCallback uiCallback) {
    engine::HttpForm form;
    form.AddField("json", std::move(jsonData));
    form.AddField("userId", std::to_string(eData.user_id));
    // A file that could not be read arrives as an empty optional, and its part is then left out of
    // the form; the upload still goes ahead.
    if (imageBytes) form.AddFile("image", *imageBytes, std::move(imageName), "image/jpeg");
    if (audioBytes) form.AddFile("audio", *audioBytes, std::move(audioName), "audio/ogg");
    // Releases these buffers before sending; otherwise the coroutine's frame would hold the media
    // until the upload ends.
    imageBytes.reset();
    audioBytes.reset();

    auto request = CreateRequest(GetSyncUrlByPlatform(platform), RequestType::POST);
    request->SetForm(std::move(form));
    request->SetRequestHeader("Authorization", "Bearer " + token);
    co_await request->Send();

    // A failure is logged but does not end the routine: the callback runs in both cases and needs
    // the request to tell them apart. The row and the interface callback are passed through for it
    // to use.
    if (request->Result() != engine::RequestResult::Success)
        engine::Log::Error("Request failed: " + request->Error());
    engine::Log::Info(request->ResponseText());
    callback(std::move(request), std::move(eData), std::move(uiCallback));
}

// The other overloads and CreateJsonRequest build on this one, so every request gets the same
// stall timeout.
std::unique_ptr<engine::HttpRequest> WebRequestManager::CreateRequest(const std::string& path,
                                                                      RequestType type) const {
    auto request = std::make_unique<engine::HttpRequest>(MethodName(type), path);
    request->SetStallTimeout(_stallTimeoutSeconds);
    return request;
}

// Sets the body but no content type; the sign-in routines add that header themselves.
std::unique_ptr<engine::HttpRequest> WebRequestManager::CreateJsonRequest(const std::string& path, RequestType type,
                                                                          std::string body) const {
    auto request = CreateRequest(path, type);
    request->SetBody(std::move(body));
    return request;
}

// The type of the data selects the overload: this one serves the check that chooses the server,
// the next one the token request.
std::unique_ptr<engine::HttpRequest> WebRequestManager::CreateRequest(const std::string& path, RequestType type,
                                                                      const ResearcherRequestData& data) const {
    return CreateJsonRequest(path, type, engine::ToJson(data));
}

std::unique_ptr<engine::HttpRequest> WebRequestManager::CreateRequest(const std::string& path, RequestType type,
                                                                      const RequestTokenData& data) const {
    return CreateJsonRequest(path, type, engine::ToJson(data));
}

// The test id comes from a described field, so it is the same for every address checked.
ResearcherRequestData WebRequestManager::CreateResearcherRequestData(const std::string& email) const {
    return ResearcherRequestData{email, _qevTestID};
}

RequestTokenData WebRequestManager::CreateRequestTokenData(const std::string& email, const std::string& password,
                                                           const std::string& deviceName) const {
    return RequestTokenData{email, password, deviceName};
}

// Expects exactly the platform texts that sign-in reports. Any other text, the empty one included,
// is logged and gives an empty address, so a new platform needs a branch here.
std::string WebRequestManager::GetSyncUrlByPlatform(const std::string& platform) const {
    if (platform == k_MorvelPlatform) return _morvelUrl + _syncData_Endpoint;
    if (platform == k_PalundraPlatform) return _palundraUrl + _syncData_Endpoint;
    engine::Log::Error("New Platform added but hasn't been set in WebRequestManager");
    return {};
}

}  // namespace semilla
